// Colour maths for the palette tests: how an sRGB colour looks under the three complete
// dichromacies (the simulation matrices of Machado, Oliveira and Fernandes at full severity,
// applied to linear RGB) and the CIEDE2000 colour difference between two colours (CIE Lab,
// D65 white).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ludo::test {

// Converts an 8-bit sRGB colour to Lab as a given kind of vision sees it, and measures how
// different two such colours look. labSeenWith linearises the channels with toLinear, applies the
// matrix for the vision and goes through XYZ to Lab; ciede2000 then takes two of its results. The
// enumerators index the matrix table, so both must keep the same order.
enum class Vision { Normal, Protanopia, Deuteranopia, Tritanopia };

struct Lab {
    double L = 0, a = 0, b = 0;
};

// Takes a channel from 0 to 255. Dark values lie on the straight part of the curve: 10 becomes
// 0.0392 and then about 0.0030.
inline double toLinear(double c8) {
    const double c = c8 / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline Lab labSeenWith(Vision v, int r8, int g8, int b8) {
    using M = std::array<std::array<double, 3>, 3>;
    // Each row sums to 1 within rounding, so greys stay grey under every matrix.
    static constexpr M kMatrices[4] = {
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}},
        {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}},
        {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}},
    };
    const M& m = kMatrices[static_cast<int>(v)];
    const double in[3] = {toLinear(r8), toLinear(g8), toLinear(b8)};
    double s[3];
    // Negative coefficients can leave the displayable range: pure blue under Protanopia gives a
    // red of -0.204868, which is clamped to 0.
    for (int i = 0; i < 3; ++i) s[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    const double X = 0.4124564 * s[0] + 0.3575761 * s[1] + 0.1804375 * s[2];
    const double Y = 0.2126729 * s[0] + 0.7151522 * s[1] + 0.0721750 * s[2];
    const double Z = 0.0193339 * s[0] + 0.1191920 * s[1] + 0.9503041 * s[2];
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    // Dividing by the white point gives white 1 on all three axes, hence L of 100 and a and b of
    // 0.
    const double fx = f(X / 0.95047), fy = f(Y / 1.0), fz = f(Z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

inline double ciede2000(const Lab& x, const Lab& y) {
    const double pi = std::numbers::pi;
    auto deg = [&](double r) { return r * 180 / pi; };
    auto rad = [&](double d) { return d * pi / 180; };
    const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b), cb = (c1 + c2) / 2;
    // Stretches the a axis for dull colours: g is 0.5 at zero chroma, about 0.146 at 25, and fades
    // towards 0 for vivid ones.
    const double g = 0.5 * (1 - std::sqrt(std::pow(cb, 7) / (std::pow(cb, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
    const double c1p = std::hypot(a1, x.b), c2p = std::hypot(a2, y.b);
    // Shifts the angle from atan2 into 0 to 360; a grey has no hue and gets 0.
    auto hue = [&](double b, double a) { return a == 0 && b == 0 ? 0.0 : std::fmod(deg(std::atan2(b, a)) + 360, 360); };
    const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);
    const double dL = y.L - x.L, dC = c2p - c1p;
    double dh = 0;
    if (c1p * c2p != 0) {
        // Takes the short way round the circle: from 350 to 10 the raw difference of -340 becomes
        // 20.
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        else if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2));
    const double lb = (x.L + y.L) / 2, cbp = (c1p + c2p) / 2;
    // With a grey the sum is just the other colour's hue. Otherwise hues of 350 and 10 must
    // average to 0, not 180, hence the correction by 360.
    double hb = h1 + h2;
    if (c1p * c2p != 0) {
        if (std::fabs(h1 - h2) <= 180) hb = (h1 + h2) / 2;
        else hb = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hb - 30)) + 0.24 * std::cos(rad(2 * hb)) + 0.32 * std::cos(rad(3 * hb + 6)) -
                     0.20 * std::cos(rad(4 * hb - 63));
    const double dTheta = 30 * std::exp(-std::pow((hb - 275) / 25, 2));
    const double rc = 2 * std::sqrt(std::pow(cbp, 7) / (std::pow(cbp, 7) + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lb - 50, 2) / std::sqrt(20 + std::pow(lb - 50, 2));
    const double sc = 1 + 0.045 * cbp, sh = 1 + 0.015 * cbp * t;
    // Links the chroma and hue differences around blue: at a mean hue of 275, dTheta peaks at 30.
    const double rt = -std::sin(rad(2 * dTheta)) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

}  // namespace ludo::test
