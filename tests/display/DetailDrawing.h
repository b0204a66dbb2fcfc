// Detail drawings made for the DXF reader's tests and benchmarks: the sheet
// of a machined part as a CAD program writes it, on two layers. CONTOUR holds
// each view's outline (a closed polyline with rounded corners, some with a
// notch), its holes (circles, or circles drawn as polylines of two bulges),
// counterbores about some of them, slots (a cross of two overlapping slots
// among them), pockets with holes inside, a pocket sharing the outline's
// side from within and a tab sharing it from without, a window of four
// loose lines, a keyway of loose lines and arcs, and the hatching of a
// pocket as loose lines. THIN holds the sheet's border and title block,
// centre lines crossing the holes, dimensions (extension lines from the
// outline's corners, the line between them, arrow heads of two short
// lines, the value), leaders (open polylines) with their notes. Views stand
// side by side in rows; the sheet grows with them.
#pragma once

#include <algorithm>
#include <cmath>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace dxftest {

struct SDetailDrawing {
    std::string dxf;
    // Entities of each kind the file holds.
    int lines = 0, arcs = 0, circles = 0, closedPolylines = 0, openPolylines = 0, texts = 0;
    int Entities() const { return lines + arcs + circles + closedPolylines + openPolylines + texts; }
};

enum EDetailStyle {
    kDetailPlain = 0,
    // Holes drawn as closed polylines of two half-turn bulges, as some CAD
    // programs export circles.
    kDetailPolylineHoles = 1,
    // Extension lines start on the outline's corners instead of a gap off
    // them, so loose lines of the dimensions meet the outlines' points.
    kDetailGapless = 2,
    // The entities in the order of a drawing edited over time: each view's
    // entities shuffled, the kinds no longer in runs.
    kDetailShuffled = 4,
    // Each view adds a cam above the outline: a profile of camPoints
    // vertices (a spline written as the polyline through its points), its
    // chamfer half a millimetre inside, and its bore; views without a notch
    // show the outline's chamfer too.
    kDetailProfiles = 8,
};

// A drawing of `views` views, laid out from seed (sizes, which views have
// notches or a cross slot, dimensions and their values), its lengths in
// millimetres times unit.
inline SDetailDrawing DetailDrawing(unsigned seed, int views, int style = kDetailPlain, double unit = 1,
                                    int camPoints = 2000)
{
    SDetailDrawing d;
    std::mt19937 rng(seed);
    auto uni = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    constexpr double kQuarter = 0.41421356237309503; // bulge of a quarter turn
    constexpr double kPi = 3.14159265358979323846;

    // One entity's groups; a view's entities are gathered and may be
    // shuffled before they are written.
    std::vector<std::string> ents;
    auto num = [](double v) {
        std::ostringstream o;
        o.imbue(std::locale::classic());
        o.precision(10);
        o << v;
        return o.str();
    };
    // Lengths in the drawing's unit (1: millimetres).
    auto len = [&num, unit](double v) { return num(v * unit); };
    auto head = [](const char* kind, bool thin) {
        return std::string("0\n") + kind + "\n8\n" + (thin ? "THIN" : "CONTOUR") + "\n";
    };
    auto line = [&](double x0, double y0, double x1, double y1, bool thin) {
        ents.push_back(head("LINE", thin) + "10\n" + len(x0) + "\n20\n" + len(y0) + "\n11\n" + len(x1) +
                       "\n21\n" + len(y1) + "\n");
        ++d.lines;
    };
    auto arc = [&](double cx, double cy, double r, double a0, double a1, bool thin) {
        ents.push_back(head("ARC", thin) + "10\n" + len(cx) + "\n20\n" + len(cy) + "\n40\n" + len(r) +
                       "\n50\n" + num(a0) + "\n51\n" + num(a1) + "\n");
        ++d.arcs;
    };
    // Vertices x, y, bulge (to the next vertex).
    auto poly = [&](const std::vector<double>& v, bool closed, bool thin) {
        std::string s = head("LWPOLYLINE", thin) + "90\n" + std::to_string(v.size() / 3) + "\n70\n" +
                        (closed ? "1" : "0") + "\n";
        for (size_t i = 0; i + 2 < v.size(); i += 3) {
            s += "10\n" + len(v[i]) + "\n20\n" + len(v[i + 1]) + "\n";
            if (v[i + 2] != 0) s += "42\n" + num(v[i + 2]) + "\n";
        }
        ents.push_back(s);
        ++(closed ? d.closedPolylines : d.openPolylines);
    };
    auto circle = [&](double cx, double cy, double r) {
        if (style & kDetailPolylineHoles) {
            poly({cx - r, cy, 1, cx + r, cy, 1}, true, false);
            return;
        }
        ents.push_back(head("CIRCLE", false) + "10\n" + len(cx) + "\n20\n" + len(cy) + "\n40\n" + len(r) +
                       "\n");
        ++d.circles;
    };
    auto text = [&](double x, double y, double h, const std::string& t) {
        ents.push_back(head("TEXT", true) + "10\n" + len(x) + "\n20\n" + len(y) + "\n40\n" + len(h) +
                       "\n1\n" + t + "\n");
        ++d.texts;
    };
    // A rectangle with corners rounded by r (0: sharp), counter-clockwise.
    auto rounded = [&](double x0, double y0, double x1, double y1, double r) {
        if (r <= 0) return std::vector<double>{x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
        return std::vector<double>{x0 + r, y0, 0, x1 - r, y0, kQuarter, x1, y0 + r, 0, x1, y1 - r, kQuarter,
                                   x1 - r, y1, 0, x0 + r, y1, kQuarter, x0, y1 - r, 0, x0, y0 + r, kQuarter};
    };
    // A slot between centres (x0, y0) and (x1, y1) of half width r.
    auto slot = [&](double x0, double y0, double x1, double y1, double r) {
        const double len = std::hypot(x1 - x0, y1 - y0), nx = -(y1 - y0) / len * r, ny = (x1 - x0) / len * r;
        poly({x0 - nx, y0 - ny, 0, x1 - nx, y1 - ny, 1, x1 + nx, y1 + ny, 0, x0 + nx, y0 + ny, 1}, true,
             false);
    };
    auto centreLines = [&](double cx, double cy, double r) {
        line(cx - r - 2, cy, cx + r + 2, cy, true);
        line(cx, cy - r - 2, cx, cy + r + 2, true);
    };
    // A dimension along x (vertical extension lines) or y from a to b,
    // its line `off` away on the side off's sign gives.
    const double gap = (style & kDetailGapless) ? 0 : 1.5;
    auto dimension = [&](double ax, double ay, double bx, double by, double off, bool alongX) {
        const double s = off > 0 ? 1 : -1;
        if (alongX) {
            const double y = ay + off;
            line(ax, ay + s * gap, ax, y + s * 2, true);
            line(bx, by + s * gap, bx, y + s * 2, true);
            line(ax, y, bx, y, true);
            for (double x : {ax, bx}) {
                const double dir = x == ax ? 1 : -1;
                line(x, y, x + dir * 2.5, y + 0.8, true);
                line(x, y, x + dir * 2.5, y - 0.8, true);
            }
            text((ax + bx) / 2 - 3, y + 1, 2.5, num(std::round(std::fabs(bx - ax) * 10) / 10));
        } else {
            const double x = ax + off;
            line(ax + s * gap, ay, x + s * 2, ay, true);
            line(bx + s * gap, by, x + s * 2, by, true);
            line(x, ay, x, by, true);
            for (double y : {ay, by}) {
                const double dir = y == ay ? 1 : -1;
                line(x, y, x + 0.8, y + dir * 2.5, true);
                line(x, y, x - 0.8, y + dir * 2.5, true);
            }
            text(x + 1, (ay + by) / 2, 2.5, num(std::round(std::fabs(by - ay) * 10) / 10));
        }
    };

    std::string body;
    auto flush = [&]() {
        if (style & kDetailShuffled) std::shuffle(ents.begin(), ents.end(), rng);
        for (const std::string& e : ents) body += e;
        ents.clear();
    };

    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(views * 1.5))));
    const double cellW = 190, cellH = (style & kDetailProfiles) ? 210 : 150;
    for (int v = 0; v < views; ++v) {
        const double ox = 30 + (v % columns) * cellW, oy = 40 + (v / columns) * cellH;
        const double W = uni(90, 130), H = uni(60, 90), rf = uni(3, 8);
        const double x0 = ox, y0 = oy, x1 = ox + W, y1 = oy + H;
        // The outline, some with a notch in the top side.
        std::vector<double> outline = rounded(x0, y0, x1, y1, rf);
        const bool notch = pick(3) == 0;
        if (notch) {
            // Between the top corners (vertices 4 and 5 of the rounded
            // rectangle run from the right to the left of the top side).
            const double nx = x0 + W / 2, nw = 6, nd = 14;
            const std::vector<double> cut = {nx + nw, y1,      0, nx + nw, y1 - nd, -1,
                                             nx - nw, y1 - nd, 0, nx - nw, y1,      0};
            outline.insert(outline.begin() + 15, cut.begin(), cut.end());
        }
        poly(outline, true, false);
        if ((style & kDetailProfiles) && !notch)
            poly(rounded(x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5, rf - 0.5), true, false);
        if (style & kDetailProfiles) {
            const double cx = ox + 40, cy = y1 + 40, lobe = uni(3, 6);
            for (const double inset : {0.0, 0.5}) {
                std::vector<double> cam;
                for (int k = 0; k < camPoints; ++k) {
                    const double a = 2 * kPi * k / camPoints,
                                 r = 18 + lobe * std::pow(std::sin(a / 2), 4) - inset;
                    cam.insert(cam.end(), {cx + r * std::cos(a), cy + r * std::sin(a), 0});
                }
                poly(cam, true, false);
            }
            circle(cx, cy, 6);
            centreLines(cx, cy, 24);
        }
        dimension(x0, y0, x1, y0, -10, true);
        dimension(x1, y0, x1, y1, 12, false);
        // Four corner holes with centre lines, counterbores about two.
        const double hr = uni(2.5, 4.5), in = 10;
        for (int k = 0; k < 4; ++k) {
            const double cx = k % 2 ? x1 - in : x0 + in, cy = k / 2 ? y1 - in : y0 + in;
            circle(cx, cy, hr);
            if (k % 3 == 0) circle(cx, cy, hr * 1.7);
            centreLines(cx, cy, hr * 1.7);
        }
        dimension(x0 + in, y0 + in, x1 - in, y0 + in, -(in + 18), true);
        // Slots, a cross of two overlapping ones among them.
        const double sx = x0 + W * 0.3, sy = y0 + H * 0.5;
        slot(sx - 8, sy, sx + 8, sy, 3);
        if (pick(2) == 0) slot(sx, sy - 8, sx, sy + 8, 3);
        slot(x0 + 20, y0 + 6, x0 + 32, y0 + 6, 2);
        // A pocket with two holes inside, hatched by loose lines.
        const double px0 = x0 + W * 0.55, py0 = y0 + H * 0.25, px1 = x1 - 14, py1 = y1 - 22;
        poly(rounded(px0, py0, px1, py1, 2), true, false);
        circle(px0 + 5, py0 + 5, 1.5);
        circle(px1 - 5, py1 - 5, 1.5);
        for (double hx = px0 + 4; hx < px1 - 2; hx += 3) line(hx, py0, hx + 2, py1, false);
        // A pocket sharing the bottom side from within, a tab sharing the
        // top (or the right) side from without, both loose lines.
        poly({x0 + W * 0.4, y0, 0, x0 + W * 0.5, y0, 0, x0 + W * 0.5, y0 + 6, 0, x0 + W * 0.4, y0 + 6, 0},
             true, false);
        const double ty = notch ? y0 + H * 0.4 : y1;
        if (notch) {
            line(x1, ty, x1 + 8, ty, false);
            line(x1 + 8, ty, x1 + 8, ty + 12, false);
            line(x1 + 8, ty + 12, x1, ty + 12, false);
            line(x1, ty + 12, x1, ty, false);
        } else {
            line(x0 + 60, y1, x0 + 60, y1 + 6, false);
            line(x0 + 60, y1 + 6, x0 + 80, y1 + 6, false);
            line(x0 + 80, y1 + 6, x0 + 80, y1, false);
            line(x0 + 80, y1, x0 + 60, y1, false);
        }
        // A window of four loose lines and a keyway of lines and arcs.
        const double wx = x0 + 8, wy = y0 + H * 0.3;
        line(wx, wy, wx + 10, wy, false);
        line(wx + 10, wy, wx + 10, wy + 8, false);
        line(wx + 10, wy + 8, wx, wy + 8, false);
        line(wx, wy + 8, wx, wy, false);
        const double kx = x0 + W * 0.35, ky = y1 - 14;
        line(kx, ky, kx + 14, ky, false);
        arc(kx + 14, ky + 2.5, 2.5, 270, 90, false);
        line(kx + 14, ky + 5, kx, ky + 5, false);
        arc(kx, ky + 2.5, 2.5, 90, 270, false);
        // A leader to a hole with its note, a centre mark arc.
        poly({x0 + in + hr, y1 - in, 0, x0 - 8, y1 + 10, 0, x0 - 20, y1 + 10, 0}, false, true);
        text(x0 - 20, y1 + 11, 2.5, "4x %%c" + num(2 * hr) + " THRU");
        arc(sx, sy, 12, 200, 340, true);
        text(x0 + W / 2 - 8, y0 - 34, 3.5, "VIEW " + std::string(1, static_cast<char>('A' + v % 26)));
        flush();
    }
    // The sheet's border and its title block.
    const int rows = (views + columns - 1) / columns;
    const double sw = 40 + columns * cellW, sh = 80 + rows * cellH;
    poly({0, 0, 0, sw, 0, 0, sw, sh, 0, 0, sh, 0}, true, true);
    poly({10, 10, 0, sw - 10, 10, 0, sw - 10, sh - 10, 0, 10, sh - 10, 0}, true, true);
    const double bx = sw - 190;
    line(bx, 10, bx, 40, true);
    line(bx, 40, sw - 10, 40, true);
    for (double y : {20.0, 30.0}) line(bx, y, sw - 10, y, true);
    line(bx + 60, 10, bx + 60, 40, true);
    text(bx + 2, 32, 3.5, "DETAIL " + std::to_string(seed));
    text(bx + 2, 22, 2.5, "SCALE 1:1");
    text(bx + 62, 12, 2.5, "MATERIAL AlMg3");
    flush();

    d.dxf =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\nCONTOUR\n70\n0\n62\n7\n6\nCONTINUOUS"
        "\n"
        "0\nLAYER\n2\nTHIN\n70\n0\n62\n3\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" +
        body + "0\nENDSEC\n0\nEOF\n";
    return d;
}

} // namespace dxftest
