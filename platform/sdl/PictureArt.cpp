// Procedural drawings of the catalogue's pictures.
#include "platform/sdl/PictureArt.h"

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

Vec2 naturalSize(std::string_view n) {
    if (paletteOfBoardPicture(n)) return {690, 690};
    if (shapeOfPicture(n)) return {32, 32};
    if (n == "game_background") return {720, 1280};
    if (n.find("frame") != std::string_view::npos) return {130, 130};
    if (startsWith(n, "prize_") || n == "left_marker") return {150, 60};
    if (n == "row_highlight") return {600, 90};
    if (n.find("background") != std::string_view::npos && n != "dice_background" && n != "panel_background")
        return {560, 360};
    if (startsWith(n, "square")) return {46, 46};
    if (startsWith(n, "pawn_highlight")) return {58, 58};
    if (startsWith(n, "pawn_")) return {40, 52};
    if (n == "dice_background" || n == "dice_cover") return {96, 96};
    if (n == "dice_arrow") return {44, 44};
    if (startsWith(n, "dice_")) return {76, 76};
    if (n == "home_lock") return {80, 80};
    if (startsWith(n, "avatar") || n == "fb_picture") return {120, 120};
    if (n.find("ring") != std::string_view::npos || n.find("timer") != std::string_view::npos) return {130, 130};
    if (n == "button_back" || n == "button_close") return {90, 90};
    if (startsWith(n, "button")) return {240, 90};
    if (n == "panel_background" || n == "background") return {720, 1280};
    if (startsWith(n, "panel") || startsWith(n, "dialog")) return {560, 360};
    if (startsWith(n, "emoji")) return {80, 80};
    if (n == "crown") return {64, 48};
    if (n == "sparkle") return {60, 60};
    if (startsWith(n, "place_") || startsWith(n, "position_") || startsWith(n, "badge") || n == "coin") return {56, 56};
    if (n.find("bubble") != std::string_view::npos) return {220, 110};
    return {100, 100};
}

Artwork drawPicture(std::string_view n, float scale) {
    const Vec2 size = naturalSize(n);
    PictureCanvas c(static_cast<int>(std::lround(size.x * scale)), static_cast<int>(std::lround(size.y * scale)));
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    Artwork art;

    if (auto palette = paletteOfBoardPicture(n)) {
        drawBoard(c, *palette);
    } else if (auto shape = shapeOfPicture(n)) {
        drawShapeMark(c, *shape, w / 2, h / 2, w * 0.48f);
    } else if (n == "game_background") {
        for (int y = 0; y < c.height(); ++y) {
            const float t = static_cast<float>(y) / c.height();
            c.fillRect(0, static_cast<float>(y), w, 1, Rgba{static_cast<std::uint8_t>(175 - 60 * t), static_cast<std::uint8_t>(210 - 50 * t), static_cast<std::uint8_t>(232 - 30 * t), 255});
        }
    } else if (n.find("frame") != std::string_view::npos) {
        c.fillRing(w / 2, h / 2, w * 0.5f, w * 0.42f, kWhite);
        c.fillRing(w / 2, h / 2, w * 0.42f, w * 0.4f, Rgba{0, 0, 0, 60});
    } else if (n == "prize_first" || n == "prize_second" || n == "prize_background") {
        const Rgba tone = n == "prize_first" ? Rgba{240, 190, 30, 255} : n == "prize_second" ? Rgba{190, 195, 205, 255} : Rgba{40, 50, 80, 200};
        c.fillRoundedRect(0, 0, w, h, h * 0.5f, tone);
        c.strokeRoundedRect(0, 0, w, h, h * 0.5f, h * 0.06f, Rgba{255, 255, 255, 140});
        if (n != "prize_background") {
            c.fillCircle(h * 0.5f, h * 0.5f, h * 0.32f, Rgba{255, 255, 255, 200});
            c.fillCircle(h * 0.5f, h * 0.5f, h * 0.24f, shade(tone, 0.8f));
        }
    } else if (n == "left_marker") {
        c.fillRoundedRect(0, 0, w, h, h * 0.3f, Rgba{200, 40, 40, 230});
    } else if (n == "row_highlight") {
        c.fillRoundedRect(0, 0, w, h, h * 0.25f, Rgba{255, 230, 120, 120});
    } else if (n == "tip_background") {
        c.fillRoundedRect(0, 0, w, h, std::min(w, h) * 0.2f, Rgba{255, 255, 255, 225});
    } else if (n == "avatar_default") {
        drawAvatar(c, Rgba{150, 155, 170, 255});
    } else if (n == "square_safe") {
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
    } else if (startsWith(n, "square")) {
        // Mostly see-through so a board picture underneath keeps its colours.
        c.fillRoundedRect(w * 0.04f, h * 0.04f, w * 0.92f, h * 0.92f, w * 0.12f, Rgba{255, 255, 255, 150});
        c.strokeRoundedRect(w * 0.04f, h * 0.04f, w * 0.92f, h * 0.92f, w * 0.12f, w * 0.05f, Rgba{90, 90, 100, 200});
        if (n == "square_protected") drawStar(c, w / 2, h / 2, w * 0.34f, w * 0.15f, Rgba{120, 120, 130, 220});
    } else if (n == "pawn_highlight") {
        // Drawn behind the pawn: a bright disc the pawn stands on, inside a dark-edged gold ring,
        // so a lit pawn reads as a pawn on a lit square, not as an empty ring.
        c.fillCircle(w / 2, h / 2, w * 0.5f, Rgba{40, 40, 48, 220});
        c.fillCircle(w / 2, h / 2, w * 0.45f, Rgba{255, 200, 0, 255});
        c.fillCircle(w / 2, h / 2, w * 0.36f, Rgba{255, 248, 200, 255});
    } else if (auto seat = numberAfter(n, "pawn_double_")) {
        drawPawn(c, seatColour(*seat), true);
    } else if (auto seat1 = numberAfter(n, "pawn_")) {
        drawPawn(c, seatColour(*seat1), false);
    } else if (n == "dice_background") {
        c.fillRoundedRect(0, 0, w, h, w * 0.2f, Rgba{255, 255, 255, 235});
        c.strokeRoundedRect(0, 0, w, h, w * 0.2f, w * 0.04f, Rgba{0, 0, 0, 60});
    } else if (n == "dice_cover") {
        c.fillRoundedRect(0, 0, w, h, w * 0.2f, Rgba{20, 20, 30, 110});
    } else if (n == "dice_arrow") {
        c.fillPolygon({{w * 0.1f, h * 0.3f}, {w * 0.9f, h * 0.3f}, {w * 0.5f, h * 0.95f}}, Rgba{255, 214, 0, 255});
        c.fillRect(w * 0.35f, 0, w * 0.3f, h * 0.32f, Rgba{255, 214, 0, 255});
    } else if (auto value = numberAfter(n, "dice_"); value && *value >= 1 && *value <= 6) {
        c.fillRoundedRect(0, h * 0.04f, w, h * 0.96f, w * 0.18f, Rgba{180, 180, 190, 255});
        c.fillRoundedRect(0, 0, w, h * 0.95f, w * 0.18f, kWhite);
        drawPips(c, *value, kInk);
    } else if (n == "dice_rolling") {
        c.fillRoundedRect(w * 0.1f, h * 0.1f, w * 0.8f, h * 0.8f, w * 0.18f, Rgba{255, 255, 255, 200});
        for (int i = 0; i < 5; ++i) {
            const float a = i * 2 * std::numbers::pi_v<float> / 5;
            c.fillCircle(w / 2 + std::cos(a) * w * 0.22f, h / 2 + std::sin(a) * h * 0.22f, w * 0.07f, Rgba{40, 40, 48, 160});
        }
    } else if (n == "home_lock") {
        c.fillRing(w / 2, h * 0.4f, w * 0.26f, w * 0.16f, Rgba{230, 230, 235, 255});
        c.fillRoundedRect(w * 0.18f, h * 0.42f, w * 0.64f, h * 0.5f, w * 0.08f, Rgba{230, 230, 235, 255});
        c.fillCircle(w / 2, h * 0.62f, w * 0.07f, kInk);
        c.fillRect(w * 0.47f, h * 0.62f, w * 0.06f, h * 0.16f, kInk);
    } else if (auto idx = numberAfter(n, "avatar_")) {
        drawAvatar(c, avatarColour(*idx));
    } else if (n == "fb_picture" || startsWith(n, "avatar")) {
        drawAvatar(c, Rgba{59, 89, 152, 255});
    } else if (n == "spinner_dots") {
        // Twelve dots round a circle, growing and brightening towards the head: turned, it reads
        // as a wait going on.
        for (int i = 0; i < 12; ++i) {
            const float a = i * std::numbers::pi_v<float> / 6, k = i / 11.0f;
            c.fillCircle(w / 2 + std::sin(a) * w * 0.4f, h / 2 - std::cos(a) * h * 0.4f, w * (0.035f + 0.05f * k),
                         Rgba{255, 255, 255, static_cast<std::uint8_t>(50 + 205 * k)});
        }
    } else if (n.find("ring") != std::string_view::npos || n.find("timer") != std::string_view::npos) {
        c.fillRing(w / 2, h / 2, w * 0.48f, w * 0.4f, kWhite);
    } else if (n == "button_back" || n == "button_close") {
        c.fillCircle(w / 2, h / 2, w * 0.48f, Rgba{70, 80, 110, 255});
        if (n == "button_back") {
            c.fillPolygon({{w * 0.25f, h * 0.5f}, {w * 0.55f, h * 0.25f}, {w * 0.55f, h * 0.75f}}, kWhite);
            c.fillRect(w * 0.5f, h * 0.42f, w * 0.25f, h * 0.16f, kWhite);
        } else {
            c.line({w * 0.3f, h * 0.3f}, {w * 0.7f, h * 0.7f}, w * 0.1f, kWhite);
            c.line({w * 0.7f, h * 0.3f}, {w * 0.3f, h * 0.7f}, w * 0.1f, kWhite);
        }
    } else if (startsWith(n, "button")) {
        bevelledBox(c, h * 0.3f, namedColour(n));
    } else if (n == "panel_background" || n == "background") {
        c.fillRect(0, 0, w, h, kWhite);
    } else if (startsWith(n, "panel") || startsWith(n, "dialog") || n.find("background") != std::string_view::npos) {
        c.fillRoundedRect(0, 0, w, h, std::min(w, h) * 0.08f, Rgba{250, 250, 252, 255});
        c.strokeRoundedRect(0, 0, w, h, std::min(w, h) * 0.08f, std::min(w, h) * 0.02f, Rgba{0, 0, 0, 50});
    } else if (auto e = emojiIndex(n)) {
        drawSmiley(c, *e);
    } else if (n == "sparkle") {
        // A four-pointed glint with a soft glow, white for the layout to tint.
        c.fillCircle(w / 2, h / 2, w * 0.22f, Rgba{255, 255, 255, 70});
        c.fillPolygon({{w * 0.5f, 0}, {w * 0.58f, h * 0.42f}, {w, h * 0.5f}, {w * 0.58f, h * 0.58f},
                       {w * 0.5f, h}, {w * 0.42f, h * 0.58f}, {0, h * 0.5f}, {w * 0.42f, h * 0.42f}},
                      kWhite);
        c.fillCircle(w / 2, h / 2, w * 0.08f, kWhite);
    } else if (n == "crown") {
        c.fillPolygon({{w * 0.05f, h * 0.25f}, {w * 0.3f, h * 0.55f}, {w * 0.5f, h * 0.05f}, {w * 0.7f, h * 0.55f},
                       {w * 0.95f, h * 0.25f}, {w * 0.85f, h * 0.95f}, {w * 0.15f, h * 0.95f}},
                      Rgba{255, 196, 0, 255});
    } else if (auto place = numberAfter(n, "place_") ? numberAfter(n, "place_") : numberAfter(n, "position_")) {
        static constexpr Rgba medals[4] = {{240, 190, 30, 255}, {190, 195, 205, 255}, {205, 127, 50, 255}, {120, 130, 150, 255}};
        c.fillCircle(w / 2, h / 2, w * 0.48f, medals[std::min(std::max(*place, 1), 4) - 1]);
        c.fillRing(w / 2, h / 2, w * 0.48f, w * 0.4f, Rgba{255, 255, 255, 90});
        art.label = std::to_string(*place);
    } else if (startsWith(n, "badge")) {
        c.fillCircle(w / 2, h / 2, w * 0.48f, Rgba{225, 50, 50, 255});
    } else if (n == "coin") {
        c.fillCircle(w / 2, h / 2, w * 0.48f, Rgba{200, 150, 20, 255});
        c.fillCircle(w / 2, h / 2, w * 0.38f, Rgba{250, 200, 40, 255});
    } else if (n.find("bubble") != std::string_view::npos) {
        c.fillRoundedRect(0, 0, w, h * 0.8f, h * 0.2f, kWhite);
        c.fillPolygon({{w * 0.15f, h * 0.75f}, {w * 0.35f, h * 0.75f}, {w * 0.12f, h}}, kWhite);
    } else if (n == "white" || n == "pixel" || n == "blank") {
        c.fillRect(0, 0, w, h, kWhite);
    } else {
        c.fillRoundedRect(0, 0, w, h, std::min(w, h) * 0.15f, Rgba{210, 212, 220, 255});
        c.strokeRoundedRect(0, 0, w, h, std::min(w, h) * 0.15f, std::max(2.0f, std::min(w, h) * 0.04f), Rgba{120, 124, 136, 255});
        art.known = false;
    }
    art.picture = std::move(c).take();
    return art;
}

}  // namespace ludo::sdl
