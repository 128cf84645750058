/*
 * Plain value types in doubles for points, sizes, insets, rectangles and affine transforms, with
 * the arithmetic on them. Operations return new values and leave their operands unchanged. A
 * rectangle stores its origin and size, and its far edges are worked out on each call. A transform
 * maps single points, and a rectangle passes through it as the box around its four mapped corners.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace zel::platform::ui {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    /// Half-open on the far edges, so adjacent rects never both contain a point.
    bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // Insets wider than the rect give a negative size, which isEmpty reports as empty: width 100
    // with 60 on the left and right becomes -20.
    Rect inset(const EdgeInsets& i) const {
        return {origin.x + i.left, origin.y + i.top, size.width - i.left - i.right,
                size.height - i.top - i.bottom};
    }
    Rect offsetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

/// An affine transform `[a b c d tx ty]`: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    // A positive angle takes the x axis towards the y axis: a quarter turn moves (1, 0) to about
    // (0, 1).
    static AffineTransform rotation(double radians) {
        double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

    // The comparison is exact, so a full turn built by rotation may not count as identity because
    // of rounding.
    bool isIdentity() const { return *this == AffineTransform{}; }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    AffineTransform inverted() const {
        double det = a * d - b * c;
        // A zero determinant has no inverse, and dividing by it would fail, so the transform comes
        // back unchanged.
        if (det == 0)
            return *this;
        // The translation is undone through the inverse matrix: scale 2 with tx 10 gives scale 0.5
        // with tx -5, so 3 maps to 16 and back to 3.
        return {
            d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    /// The axis-aligned box around `rect` transformed.
    Rect boundingBox(const Rect& rect) const {
        // All four corners are needed, since a rotation can make any of them the extreme one. A
        // quarter turn of (0, 0, 4, 2) gives about (-2, 0, 2, 4).
        Point corners[] = {apply(rect.origin), apply({rect.maxX(), rect.minY()}),
                           apply({rect.minX(), rect.maxY()}), apply({rect.maxX(), rect.maxY()})};
        double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (const auto& p : corners) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

/// Interpolation used by animations.
inline double lerp(double from, double to, double t) {
    // t is not clamped, so values outside 0 to 1 extrapolate: from 0 to 10 at 1.5 gives 15.
    return from + (to - from) * t;
}

} // namespace zel::platform::ui
