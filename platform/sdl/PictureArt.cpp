// Procedural drawings of the catalogue's pictures.
#include "platform/sdl/PictureArt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

namespace ludo::sdl {
namespace {

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kInk{40, 40, 48, 255};
constexpr Rgba kShadow{0, 0, 0, 70};

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The number after a prefix: "pawn_2" with "pawn_" -> 2.
std::optional<int> numberAfter(std::string_view name, std::string_view prefix) {
    if (!startsWith(name, prefix)) return std::nullopt;
    auto rest = name.substr(prefix.size());
    int v = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
    if (ec != std::errc{} || end != rest.data() + rest.size() || v < 0) return std::nullopt;
    return v;
}

Rgba namedColour(std::string_view word) {
    struct Named {
        std::string_view name;
        Rgba colour;
    };
    static constexpr Named table[] = {
        {"green", {46, 170, 70, 255}},   {"red", {214, 52, 52, 255}},     {"blue", {40, 110, 220, 255}},
        {"yellow", {246, 186, 24, 255}}, {"orange", {240, 130, 30, 255}}, {"purple", {132, 70, 200, 255}},
        {"grey", {130, 130, 140, 255}},  {"gray", {130, 130, 140, 255}},  {"white", {245, 245, 245, 255}},
        {"black", {30, 30, 36, 255}},    {"pink", {236, 96, 160, 255}},
    };
    for (auto& n : table)
        if (word.find(n.name) != std::string_view::npos) return n.colour;
    return {70, 120, 200, 255};
}

Rgba avatarColour(int i) {
    // One colour per avatar of the game's table of twelve, so no two avatars look alike.
    static constexpr std::array<Rgba, 12> palette{{{239, 83, 80, 255},  {66, 165, 245, 255}, {102, 187, 106, 255},
                                                   {255, 167, 38, 255}, {171, 71, 188, 255}, {38, 198, 218, 255},
                                                   {236, 64, 122, 255}, {141, 110, 99, 255}, {92, 107, 192, 255},
                                                   {212, 225, 87, 255}, {0, 137, 123, 255},  {120, 144, 156, 255}}};
    return palette[static_cast<std::size_t>(i) % palette.size()];
}

void bevelledBox(PictureCanvas& c, float radius, Rgba colour) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    const float inset = h * 0.06f;
    c.fillRoundedRect(0, inset, w, h - inset, radius, shade(colour, 0.7f));
    c.fillRoundedRect(0, 0, w, h - inset, radius, colour);
    c.fillRoundedRect(w * 0.04f, h * 0.06f, w * 0.92f, h * 0.36f, radius * 0.7f, Rgba{255, 255, 255, 60});
}

void drawPawn(PictureCanvas& c, Rgba seat, bool twoStacked) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // Light, so the seat colour the match tints it with (boards turn, seats change colour)
    // comes through; untinted it still leans towards its own seat. The dark rim is what keeps a
    // pawn visible on a square of its own colour (its start square, its home column, its yard)
    // and inside the lit ring: tinting leaves near-black near-black.
    const Rgba colour = shade(seat, 1.75f);
    const Rgba rim{28, 28, 36, 255};
    auto one = [&](float dx, float dy, float s) {
        const float cx = w / 2 + dx;
        const float t = w * 0.05f * s;  // rim thickness
        auto body = [&](float grow) {
            return std::vector<Point>{{cx - w * 0.38f * s - grow, h * 0.82f + dy}, {cx - w * 0.12f * s - grow, h * 0.38f + dy - grow},
                                      {cx + w * 0.12f * s + grow, h * 0.38f + dy - grow}, {cx + w * 0.38f * s + grow, h * 0.82f + dy}};
        };
        c.fillEllipse(cx, h * 0.92f + dy, w * 0.44f * s, h * 0.07f * s, kShadow);
        // The rim: the same shapes a little larger, underneath.
        c.fillEllipse(cx, h * 0.82f + dy, w * 0.42f * s + t, h * 0.1f * s + t, rim);
        c.fillPolygon(body(t), rim);
        c.fillCircle(cx, h * 0.3f + dy, w * 0.26f * s + t, rim);
        // Base and body, darker towards the foot and on the right: light from the top left.
        c.fillEllipse(cx, h * 0.82f + dy, w * 0.42f * s, h * 0.1f * s, shade(colour, 0.55f));
        c.fillPolygon(body(0), colour);
        c.fillPolygon({{cx + w * 0.02f * s, h * 0.4f + dy}, {cx + w * 0.12f * s, h * 0.4f + dy},
                       {cx + w * 0.36f * s, h * 0.8f + dy}, {cx + w * 0.1f * s, h * 0.8f + dy}},
                      shade(colour, 0.78f));
        c.fillEllipse(cx, h * 0.79f + dy, w * 0.36f * s, h * 0.05f * s, shade(colour, 0.7f));
        // The head: a white collar, the ball, a highlight.
        c.fillCircle(cx, h * 0.3f + dy, w * 0.26f * s, kWhite);
        c.fillCircle(cx, h * 0.3f + dy, w * 0.21f * s, colour);
        c.fillCircle(cx + w * 0.04f * s, h * 0.33f + dy, w * 0.15f * s, shade(colour, 0.85f));
        c.fillCircle(cx - w * 0.02f * s, h * 0.28f + dy, w * 0.14f * s, colour);
        c.fillCircle(cx - w * 0.07f * s, h * 0.24f + dy, w * 0.06f * s, Rgba{255, 255, 255, 190});
    };
    if (twoStacked) {
        one(-w * 0.12f, -h * 0.02f, 0.8f);
        one(w * 0.12f, h * 0.02f, 0.8f);
    } else {
        one(0, 0, 1);
    }
}

void drawPips(PictureCanvas& c, int value, Rgba colour) {
    const float w = static_cast<float>(c.width());
    const float r = w * 0.09f, lo = w * 0.27f, mid = w * 0.5f, hi = w * 0.73f;
    const Point spots[7] = {{mid, mid}, {lo, lo}, {hi, hi}, {hi, lo}, {lo, hi}, {lo, mid}, {hi, mid}};
    const bool shown[7] = {value % 2 == 1, value >= 2, value >= 2, value >= 4, value >= 4, value == 6, value == 6};
    for (int i = 0; i < 7; ++i)
        if (shown[i]) c.fillCircle(spots[i].x, spots[i].y, r, colour);
}

void drawStar(PictureCanvas& c, float cx, float cy, float outer, float inner, Rgba colour) {
    std::vector<Point> pts;
    for (int i = 0; i < 10; ++i) {
        const float a = -std::numbers::pi_v<float> / 2 + i * std::numbers::pi_v<float> / 5;
        const float r = i % 2 ? inner : outer;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    c.fillPolygon(pts, colour);
}

// A shape mark: white on a dark edge, so it reads on every seat colour.
void drawShapeMark(PictureCanvas& c, SeatShape shape, float cx, float cy, float r) {
    drawSeatShape(c, shape, cx, cy, r, Rgba{30, 30, 40, 235});
    drawSeatShape(c, shape, cx, cy, r * 0.7f, Rgba{255, 255, 255, 255});
}

// The board under the squares: cream arms with a grid, the four yards (each with its colour's
// shape) and the centre. Start squares, home columns and protected squares are scene objects the
// board builder places from the board layout (so what is drawn is what the rules use); the
// picture does not repeat them.
void drawBoard(PictureCanvas& c, SeatPalette palette) {
    const float cell = c.width() / 15.0f;
    c.fillRoundedRect(0, 0, c.width(), c.height(), cell * 0.3f, Rgba{250, 248, 240, 255});
    static constexpr int yard[4][2] = {{0, 9}, {0, 0}, {9, 0}, {9, 9}};
    for (int s = 0; s < 4; ++s) {
        const Rgba col = seatColour(s, palette);
        const float x = yard[s][0] * cell, y = yard[s][1] * cell;
        c.fillRoundedRect(x, y, cell * 6, cell * 6, cell * 0.4f, col);
        c.fillRoundedRect(x + cell, y + cell, cell * 4, cell * 4, cell * 0.4f, kWhite);
        for (float sx : {1.5f, 3.5f})
            for (float sy : {1.5f, 3.5f}) c.fillCircle(x + (sx + 0.5f) * cell, y + (sy + 0.5f) * cell, cell * 0.42f, shade(col, 1.35f));
        // The yard's own shape between its four base slots.
        drawShapeMark(c, shapeOf(hueOfBoardSeat(s)), x + 3 * cell, y + 3 * cell, cell * 0.5f);
    }
    // The centre: one triangle per seat pointing at its home column.
    const float m0 = 6 * cell, m1 = 9 * cell, mc = 7.5f * cell;
    c.fillPolygon({{m0, m1}, {m1, m1}, {mc, mc}}, seatColour(0, palette));
    c.fillPolygon({{m0, m0}, {m0, m1}, {mc, mc}}, seatColour(1, palette));
    c.fillPolygon({{m0, m0}, {m1, m0}, {mc, mc}}, seatColour(2, palette));
    c.fillPolygon({{m1, m0}, {m1, m1}, {mc, mc}}, seatColour(3, palette));
    // Grid lines over the arms.
    const Rgba grid{60, 60, 70, 130};
    for (int i = 0; i <= 15; ++i) {
        const float p = i * cell;
        c.fillRect(p - 0.75f, m0, 1.5f, m1 - m0, grid);
        c.fillRect(m0, p - 0.75f, m1 - m0, 1.5f, grid);
    }
}

void drawAvatar(PictureCanvas& c, Rgba colour) {
    const float w = static_cast<float>(c.width());
    c.fillCircle(w / 2, w / 2, w / 2, colour);
    c.fillCircle(w / 2, w * 0.4f, w * 0.17f, Rgba{255, 255, 255, 230});
    c.fillEllipse(w / 2, w * 0.86f, w * 0.3f, w * 0.22f, Rgba{255, 255, 255, 230});
    c.maskCircle(w / 2, w / 2, w / 2);  // the shoulders end at the circle's edge
}

void drawSmiley(PictureCanvas& c, int index) {
    const float w = static_cast<float>(c.width());
    c.fillCircle(w / 2, w / 2, w * 0.48f, Rgba{250, 200, 40, 255});
    c.fillCircle(w * 0.35f, w * 0.4f, w * 0.06f, kInk);
    c.fillCircle(w * 0.65f, w * 0.4f, w * 0.06f, kInk);
    switch (index % 3) {
        case 0: c.fillEllipse(w / 2, w * 0.66f, w * 0.22f, w * 0.1f, kInk); break;
        case 1: c.fillRect(w * 0.32f, w * 0.66f, w * 0.36f, w * 0.05f, kInk); break;
        default: c.fillCircle(w / 2, w * 0.7f, w * 0.08f, kInk); break;
    }
}

}  // namespace

Rgba seatColour(int seat, SeatPalette palette) {
    const Rgb8 c = seatRgb(hueOfBoardSeat(seat), palette);
    return {c.r, c.g, c.b, 255};
}

void drawSeatShape(PictureCanvas& c, SeatShape shape, float cx, float cy, float r, Rgba colour) {
    switch (shape) {
        case SeatShape::Circle: c.fillCircle(cx, cy, r * 0.9f, colour); break;
        case SeatShape::Square: c.fillRoundedRect(cx - r * 0.78f, cy - r * 0.78f, r * 1.56f, r * 1.56f, r * 0.12f, colour); break;
        case SeatShape::Triangle:
            c.fillPolygon({{cx, cy - r}, {cx + r * 0.98f, cy + r * 0.78f}, {cx - r * 0.98f, cy + r * 0.78f}}, colour);
            break;
        case SeatShape::Diamond: c.fillPolygon({{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}}, colour); break;
    }
}

std::optional<int> emojiIndex(std::string_view name) { return numberAfter(name, "emoji_"); }

std::string emojiText(int index) {
    // Eight per pack, the free pack first, then the five packs of the shop: every pack its own
    // pictures. Single code points only, so each draws as one picture in the colour emoji font.
    static const char* const set[] = {
        // free: faces
        "\U0001F600", "\U0001F602", "\U0001F60D", "\U0001F60E", "\U0001F622", "\U0001F621", "\U0001F631", "\U0001F914",
        // hands
        "\U0001F44D", "\U0001F44F", "\U0001F64F", "\U0001F44B", "\U0001F91E", "\U0001F44C", "\U0001F4AA", "\U0001F91D",
        // more faces
        "\U0001F60A", "\U0001F61C", "\U0001F634", "\U0001F923", "\U0001F607", "\U0001F973", "\U0001F62D", "\U0001F92F",
        // the game
        "\U0001F389", "\U0001F525", "\U0001F3C6", "\U0001F3B2", "\U0001F4AF", "\U00002B50", "\U0001F4A5", "\U0001F3AF",
        // animals
        "\U0001F436", "\U0001F431", "\U0001F981", "\U0001F435", "\U0001F438", "\U0001F43C", "\U0001F98A", "\U0001F42F",
        // hearts and things
        "\U0001F496", "\U0001F494", "\U0001F355", "\U0001F369", "\U0001F340", "\U0001F308", "\U0001F451", "\U0001F680",
    };
    constexpr int n = sizeof set / sizeof set[0];
    return set[((index % n) + n) % n];
}

int emojiCount() { return 48; }

namespace {

// Drawings that take a whole row of the table below; w and h are the canvas's size.
float widthOf(const PictureCanvas& c) { return static_cast<float>(c.width()); }
float heightOf(const PictureCanvas& c) { return static_cast<float>(c.height()); }

void drawFallback(PictureCanvas& c, std::string_view, Artwork& art) {
    const float w = widthOf(c), h = heightOf(c);
    c.fillRoundedRect(0, 0, w, h, std::min(w, h) * 0.15f, Rgba{210, 212, 220, 255});
    c.strokeRoundedRect(0, 0, w, h, std::min(w, h) * 0.15f, std::max(2.0f, std::min(w, h) * 0.04f), Rgba{120, 124, 136, 255});
    art.known = false;
}

void drawWhite(PictureCanvas& c, std::string_view, Artwork&) { c.fillRect(0, 0, widthOf(c), heightOf(c), kWhite); }

void drawGameBackground(PictureCanvas& c, std::string_view, Artwork&) {
    const float w = widthOf(c);
    for (int y = 0; y < c.height(); ++y) {
        const float t = static_cast<float>(y) / c.height();
        c.fillRect(0, static_cast<float>(y), w, 1, Rgba{static_cast<std::uint8_t>(175 - 60 * t), static_cast<std::uint8_t>(210 - 50 * t), static_cast<std::uint8_t>(232 - 30 * t), 255});
    }
}

void drawFrame(PictureCanvas& c, std::string_view, Artwork&) {
    const float w = widthOf(c), h = heightOf(c);
    c.fillRing(w / 2, h / 2, w * 0.5f, w * 0.42f, kWhite);
    c.fillRing(w / 2, h / 2, w * 0.42f, w * 0.4f, Rgba{0, 0, 0, 60});
}

void drawPrize(PictureCanvas& c, std::string_view n, Artwork&) {
    const float w = widthOf(c), h = heightOf(c);
    const Rgba tone = n == "prize_first" ? Rgba{240, 190, 30, 255} : n == "prize_second" ? Rgba{190, 195, 205, 255} : Rgba{40, 50, 80, 200};
    c.fillRoundedRect(0, 0, w, h, h * 0.5f, tone);
    c.strokeRoundedRect(0, 0, w, h, h * 0.5f, h * 0.06f, Rgba{255, 255, 255, 140});
    if (n != "prize_background") {
        c.fillCircle(h * 0.5f, h * 0.5f, h * 0.32f, Rgba{255, 255, 255, 200});
        c.fillCircle(h * 0.5f, h * 0.5f, h * 0.24f, shade(tone, 0.8f));
    }
}

void drawSquare(PictureCanvas& c, std::string_view n, Artwork&) {
    const float w = widthOf(c), h = heightOf(c);
    if (n == "square_safe") {
        // A protected square of the track: a star on the cream square.
        drawStar(c, w / 2, h / 2, w * 0.4f, w * 0.18f, Rgba{60, 60, 70, 255});
        drawStar(c, w / 2, h / 2, w * 0.32f, w * 0.13f, Rgba{190, 190, 200, 255});
    } else if (n == "square_start" || n == "square_home") {
        // White, for the seat's colour to tint: a start square carries its star (a darker shade
        // of the seat's colour once tinted), a home column square is plain.
        // A darker edge keeps each square a square of its own, not a band.
        c.fillRect(0, 0, w, h, Rgba{150, 150, 150, 255});
        c.fillRect(w * 0.05f, h * 0.05f, w * 0.9f, h * 0.9f, kWhite);
        if (n == "square_start") {
            drawStar(c, w / 2, h / 2, w * 0.4f, w * 0.18f, Rgba{90, 90, 90, 255});
            drawStar(c, w / 2, h / 2, w * 0.3f, w * 0.13f, Rgba{235, 235, 235, 255});
        }
    } else {
        // Mostly see-through so a board picture underneath keeps its colours.
        c.fillRoundedRect(w * 0.04f, h * 0.04f, w * 0.92f, h * 0.92f, w * 0.12f, Rgba{255, 255, 255, 150});
        c.strokeRoundedRect(w * 0.04f, h * 0.04f, w * 0.92f, h * 0.92f, w * 0.12f, w * 0.05f, Rgba{90, 90, 100, 200});
        if (n == "square_protected") drawStar(c, w / 2, h / 2, w * 0.34f, w * 0.15f, Rgba{120, 120, 130, 220});
    }
}

void drawPawnHighlight(PictureCanvas& c, std::string_view, Artwork&) {
    // Drawn behind the pawn: a bright disc the pawn stands on, inside a dark-edged gold ring,
    // so a lit pawn reads as a pawn on a lit square, not as an empty ring.
    const float w = widthOf(c), h = heightOf(c);
    c.fillCircle(w / 2, h / 2, w * 0.5f, Rgba{40, 40, 48, 220});
    c.fillCircle(w / 2, h / 2, w * 0.45f, Rgba{255, 200, 0, 255});
    c.fillCircle(w / 2, h / 2, w * 0.36f, Rgba{255, 248, 200, 255});
}

void drawDiceRolling(PictureCanvas& c, std::string_view, Artwork&) {
    const float w = widthOf(c), h = heightOf(c);
    c.fillRoundedRect(w * 0.1f, h * 0.1f, w * 0.8f, h * 0.8f, w * 0.18f, Rgba{255, 255, 255, 200});
    for (int i = 0; i < 5; ++i) {
        const float a = i * 2 * std::numbers::pi_v<float> / 5;
        c.fillCircle(w / 2 + std::cos(a) * w * 0.22f, h / 2 + std::sin(a) * h * 0.22f, w * 0.07f, Rgba{40, 40, 48, 160});
    }
}

void drawHomeLock(PictureCanvas& c, std::string_view, Artwork&) {
    const float w = widthOf(c), h = heightOf(c);
    c.fillRing(w / 2, h * 0.4f, w * 0.26f, w * 0.16f, Rgba{230, 230, 235, 255});
    c.fillRoundedRect(w * 0.18f, h * 0.42f, w * 0.64f, h * 0.5f, w * 0.08f, Rgba{230, 230, 235, 255});
    c.fillCircle(w / 2, h * 0.62f, w * 0.07f, kInk);
    c.fillRect(w * 0.47f, h * 0.62f, w * 0.06f, h * 0.16f, kInk);
}

void drawSpinnerDots(PictureCanvas& c, std::string_view, Artwork&) {
    // Twelve dots round a circle, growing and brightening towards the head: turned, it reads
    // as a wait going on.
    const float w = widthOf(c), h = heightOf(c);
    for (int i = 0; i < 12; ++i) {
        const float a = i * std::numbers::pi_v<float> / 6, k = i / 11.0f;
        c.fillCircle(w / 2 + std::sin(a) * w * 0.4f, h / 2 - std::cos(a) * h * 0.4f, w * (0.035f + 0.05f * k),
                     Rgba{255, 255, 255, static_cast<std::uint8_t>(50 + 205 * k)});
    }
}

void drawRoundButton(PictureCanvas& c, std::string_view n, Artwork&) {
    const float w = widthOf(c), h = heightOf(c);
    c.fillCircle(w / 2, h / 2, w * 0.48f, Rgba{70, 80, 110, 255});
    if (n == "button_back") {
        c.fillPolygon({{w * 0.25f, h * 0.5f}, {w * 0.55f, h * 0.25f}, {w * 0.55f, h * 0.75f}}, kWhite);
        c.fillRect(w * 0.5f, h * 0.42f, w * 0.25f, h * 0.16f, kWhite);
    } else {
        c.line({w * 0.3f, h * 0.3f}, {w * 0.7f, h * 0.7f}, w * 0.1f, kWhite);
        c.line({w * 0.7f, h * 0.3f}, {w * 0.3f, h * 0.7f}, w * 0.1f, kWhite);
    }
}

void drawPanel(PictureCanvas& c, std::string_view, Artwork&) {
    const float w = widthOf(c), h = heightOf(c);
    c.fillRoundedRect(0, 0, w, h, std::min(w, h) * 0.08f, Rgba{250, 250, 252, 255});
    c.strokeRoundedRect(0, 0, w, h, std::min(w, h) * 0.08f, std::min(w, h) * 0.02f, Rgba{0, 0, 0, 50});
}

void drawSparkle(PictureCanvas& c, std::string_view, Artwork&) {
    // A four-pointed glint with a soft glow, white for the layout to tint.
    const float w = widthOf(c), h = heightOf(c);
    c.fillCircle(w / 2, h / 2, w * 0.22f, Rgba{255, 255, 255, 70});
    c.fillPolygon({{w * 0.5f, 0}, {w * 0.58f, h * 0.42f}, {w, h * 0.5f}, {w * 0.58f, h * 0.58f},
                   {w * 0.5f, h}, {w * 0.42f, h * 0.58f}, {0, h * 0.5f}, {w * 0.42f, h * 0.42f}},
                  kWhite);
    c.fillCircle(w / 2, h / 2, w * 0.08f, kWhite);
}

std::optional<int> placeNumber(std::string_view n) {
    auto place = numberAfter(n, "place_");
    return place ? place : numberAfter(n, "position_");
}

void drawPlace(PictureCanvas& c, std::string_view n, Artwork& art) {
    static constexpr Rgba medals[4] = {{240, 190, 30, 255}, {190, 195, 205, 255}, {205, 127, 50, 255}, {120, 130, 150, 255}};
    const float w = widthOf(c), h = heightOf(c);
    const int place = *placeNumber(n);
    c.fillCircle(w / 2, h / 2, w * 0.48f, medals[std::min(std::max(place, 1), 4) - 1]);
    c.fillRing(w / 2, h / 2, w * 0.48f, w * 0.4f, Rgba{255, 255, 255, 90});
    art.label = std::to_string(place);
}

bool contains(std::string_view n, std::string_view part) { return n.find(part) != std::string_view::npos; }

// Every kind of picture: which names it takes, the size it has when its object's size is left
// at 0, and how it is drawn. The first row that takes a name answers for it, so the more
// particular rows stand above the general ones; a group's last row ("pawn_...") sizes the
// names of that group that nothing draws, which get the fallback drawing.
struct PictureKind {
    std::array<std::string_view, 3> names;    // the names it takes exactly, or
    bool (*takes)(std::string_view name);     // the test of the names it takes
    Vec2 size;
    void (*draw)(PictureCanvas& c, std::string_view name, Artwork& art);

    bool matches(std::string_view name) const {
        if (takes) return takes(name);
        return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
    }
};

const PictureKind kPictureKinds[] = {
    {{}, [](std::string_view n) { return paletteOfBoardPicture(n).has_value(); }, {690, 690},
     [](PictureCanvas& c, std::string_view n, Artwork&) { drawBoard(c, *paletteOfBoardPicture(n)); }},
    {{}, [](std::string_view n) { return shapeOfPicture(n).has_value(); }, {32, 32},
     [](PictureCanvas& c, std::string_view n, Artwork&) {
         drawShapeMark(c, *shapeOfPicture(n), widthOf(c) / 2, heightOf(c) / 2, widthOf(c) * 0.48f);
     }},
    {{"game_background"}, nullptr, {720, 1280}, drawGameBackground},
    {{}, [](std::string_view n) { return contains(n, "frame"); }, {130, 130}, drawFrame},
    {{"prize_first", "prize_second", "prize_background"}, nullptr, {150, 60}, drawPrize},
    {{}, [](std::string_view n) { return startsWith(n, "prize_"); }, {150, 60}, drawFallback},
    {{"left_marker"}, nullptr, {150, 60},
     [](PictureCanvas& c, std::string_view, Artwork&) {
         c.fillRoundedRect(0, 0, widthOf(c), heightOf(c), heightOf(c) * 0.3f, Rgba{200, 40, 40, 230});
     }},
    {{"row_highlight"}, nullptr, {600, 90},
     [](PictureCanvas& c, std::string_view, Artwork&) {
         c.fillRoundedRect(0, 0, widthOf(c), heightOf(c), heightOf(c) * 0.25f, Rgba{255, 230, 120, 120});
     }},
    {{"tip_background"}, nullptr, {560, 360},
     [](PictureCanvas& c, std::string_view, Artwork&) {
         const float w = widthOf(c), h = heightOf(c);
         c.fillRoundedRect(0, 0, w, h, std::min(w, h) * 0.2f, Rgba{255, 255, 255, 225});
     }},
    {{"avatar_default"}, nullptr, {120, 120},
     [](PictureCanvas& c, std::string_view, Artwork&) { drawAvatar(c, Rgba{150, 155, 170, 255}); }},
    {{}, [](std::string_view n) { return startsWith(n, "square"); }, {46, 46}, drawSquare},
    {{"pawn_highlight"}, nullptr, {58, 58}, drawPawnHighlight},
    {{}, [](std::string_view n) { return numberAfter(n, "pawn_double_").has_value(); }, {40, 52},
     [](PictureCanvas& c, std::string_view n, Artwork&) { drawPawn(c, seatColour(*numberAfter(n, "pawn_double_")), true); }},
    {{}, [](std::string_view n) { return numberAfter(n, "pawn_").has_value(); }, {40, 52},
     [](PictureCanvas& c, std::string_view n, Artwork&) { drawPawn(c, seatColour(*numberAfter(n, "pawn_")), false); }},
    {{}, [](std::string_view n) { return startsWith(n, "pawn_highlight"); }, {58, 58}, drawFallback},
    {{}, [](std::string_view n) { return startsWith(n, "pawn_"); }, {40, 52}, drawFallback},
    {{"dice_background"}, nullptr, {96, 96},
     [](PictureCanvas& c, std::string_view, Artwork&) {
         const float w = widthOf(c), h = heightOf(c);
         c.fillRoundedRect(0, 0, w, h, w * 0.2f, Rgba{255, 255, 255, 235});
         c.strokeRoundedRect(0, 0, w, h, w * 0.2f, w * 0.04f, Rgba{0, 0, 0, 60});
     }},
    {{"dice_cover"}, nullptr, {96, 96},
     [](PictureCanvas& c, std::string_view, Artwork&) {
         c.fillRoundedRect(0, 0, widthOf(c), heightOf(c), widthOf(c) * 0.2f, Rgba{20, 20, 30, 110});
     }},
    {{"dice_arrow"}, nullptr, {44, 44},
     [](PictureCanvas& c, std::string_view, Artwork&) {
         const float w = widthOf(c), h = heightOf(c);
         c.fillPolygon({{w * 0.1f, h * 0.3f}, {w * 0.9f, h * 0.3f}, {w * 0.5f, h * 0.95f}}, Rgba{255, 214, 0, 255});
         c.fillRect(w * 0.35f, 0, w * 0.3f, h * 0.32f, Rgba{255, 214, 0, 255});
     }},
    {{}, [](std::string_view n) {
         auto value = numberAfter(n, "dice_");
         return value && *value >= 1 && *value <= 6;
     },
     {76, 76},
     [](PictureCanvas& c, std::string_view n, Artwork&) {
         const float w = widthOf(c), h = heightOf(c);
         c.fillRoundedRect(0, h * 0.04f, w, h * 0.96f, w * 0.18f, Rgba{180, 180, 190, 255});
         c.fillRoundedRect(0, 0, w, h * 0.95f, w * 0.18f, kWhite);
         drawPips(c, *numberAfter(n, "dice_"), kInk);
     }},
    {{"dice_rolling"}, nullptr, {76, 76}, drawDiceRolling},
    {{}, [](std::string_view n) { return startsWith(n, "dice_"); }, {76, 76}, drawFallback},
    {{"home_lock"}, nullptr, {80, 80}, drawHomeLock},
    {{}, [](std::string_view n) { return numberAfter(n, "avatar_").has_value(); }, {120, 120},
     [](PictureCanvas& c, std::string_view n, Artwork&) { drawAvatar(c, avatarColour(*numberAfter(n, "avatar_"))); }},
    {{}, [](std::string_view n) { return n == "fb_picture" || startsWith(n, "avatar"); }, {120, 120},
     [](PictureCanvas& c, std::string_view, Artwork&) { drawAvatar(c, Rgba{59, 89, 152, 255}); }},
    {{"spinner_dots"}, nullptr, {100, 100}, drawSpinnerDots},
    {{}, [](std::string_view n) { return contains(n, "ring") || contains(n, "timer"); }, {130, 130},
     [](PictureCanvas& c, std::string_view, Artwork&) {
         const float w = widthOf(c), h = heightOf(c);
         c.fillRing(w / 2, h / 2, w * 0.48f, w * 0.4f, kWhite);
     }},
    {{"button_back", "button_close"}, nullptr, {90, 90}, drawRoundButton},
    {{}, [](std::string_view n) { return startsWith(n, "button"); }, {240, 90},
     [](PictureCanvas& c, std::string_view n, Artwork&) { bevelledBox(c, heightOf(c) * 0.3f, namedColour(n)); }},
    {{"panel_background"}, nullptr, {720, 1280}, drawWhite},
    {{"background"}, nullptr, {560, 360}, drawWhite},
    {{}, [](std::string_view n) { return startsWith(n, "panel") || startsWith(n, "dialog") || contains(n, "background"); },
     {560, 360}, drawPanel},
    {{}, [](std::string_view n) { return emojiIndex(n).has_value(); }, {80, 80},
     [](PictureCanvas& c, std::string_view n, Artwork&) { drawSmiley(c, *emojiIndex(n)); }},
    {{}, [](std::string_view n) { return startsWith(n, "emoji"); }, {80, 80}, drawFallback},
    {{"sparkle"}, nullptr, {60, 60}, drawSparkle},
    {{"crown"}, nullptr, {64, 48},
     [](PictureCanvas& c, std::string_view, Artwork&) {
         const float w = widthOf(c), h = heightOf(c);
         c.fillPolygon({{w * 0.05f, h * 0.25f}, {w * 0.3f, h * 0.55f}, {w * 0.5f, h * 0.05f}, {w * 0.7f, h * 0.55f},
                        {w * 0.95f, h * 0.25f}, {w * 0.85f, h * 0.95f}, {w * 0.15f, h * 0.95f}},
                       Rgba{255, 196, 0, 255});
     }},
    {{}, [](std::string_view n) { return placeNumber(n).has_value(); }, {56, 56}, drawPlace},
    {{}, [](std::string_view n) { return startsWith(n, "place_") || startsWith(n, "position_"); }, {56, 56}, drawFallback},
    {{}, [](std::string_view n) { return startsWith(n, "badge"); }, {56, 56},
     [](PictureCanvas& c, std::string_view, Artwork&) {
         c.fillCircle(widthOf(c) / 2, heightOf(c) / 2, widthOf(c) * 0.48f, Rgba{225, 50, 50, 255});
     }},
    {{"coin"}, nullptr, {56, 56},
     [](PictureCanvas& c, std::string_view, Artwork&) {
         const float w = widthOf(c), h = heightOf(c);
         c.fillCircle(w / 2, h / 2, w * 0.48f, Rgba{200, 150, 20, 255});
         c.fillCircle(w / 2, h / 2, w * 0.38f, Rgba{250, 200, 40, 255});
     }},
    {{}, [](std::string_view n) { return contains(n, "bubble"); }, {220, 110},
     [](PictureCanvas& c, std::string_view, Artwork&) {
         const float w = widthOf(c), h = heightOf(c);
         c.fillRoundedRect(0, 0, w, h * 0.8f, h * 0.2f, kWhite);
         c.fillPolygon({{w * 0.15f, h * 0.75f}, {w * 0.35f, h * 0.75f}, {w * 0.12f, h}}, kWhite);
     }},
    {{"white", "pixel", "blank"}, nullptr, {100, 100}, drawWhite},
};

// An unknown name: a plain grey tile, marked as not known.
const PictureKind kUnknownPicture{{}, nullptr, {100, 100}, drawFallback};

const PictureKind& kindOf(std::string_view name) {
    for (const auto& kind : kPictureKinds) {
        if (kind.matches(name)) return kind;
    }
    return kUnknownPicture;
}

}  // namespace

Vec2 naturalSize(std::string_view n) { return kindOf(n).size; }

Artwork drawPicture(std::string_view n, float scale) {
    const PictureKind& kind = kindOf(n);
    PictureCanvas c(static_cast<int>(std::lround(kind.size.x * scale)), static_cast<int>(std::lround(kind.size.y * scale)));
    Artwork art;
    kind.draw(c, n, art);
    art.picture = std::move(c).take();
    return art;
}

}  // namespace ludo::sdl
