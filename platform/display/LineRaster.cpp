#include "platform/display/LineRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// How one segment of the line shows: its band and caps, in pixels' shares (see rasterizeLine).
struct Pen {
    float reach = 0.0f; // beyond half a pixel outside the band a pixel's box sees none of it
    float full = 0.0f;  // a band narrower than a pixel covers at most its width of one
};

uint8_t levelAt(const Pen& pen, float px, float py, float dx, float dy, float inverse) {
    const float t = std::clamp((px * dx + py * dy) * inverse, 0.0f, 1.0f);
    const float ex = px - t * dx;
    const float ey = py - t * dy;
    const float share = std::clamp(std::min(pen.reach - std::sqrt(ex * ex + ey * ey), pen.full), 0.0f, 1.0f);
    return uint8_t(share * 255.0f + 0.5f);
}

void addSegment(uint8_t* mask, int stride, int width, int height, const Point& a, const Point& b,
                const Pen& pen) {
    const double minX = std::min(a.x, b.x) - pen.reach;
    const double maxX = std::max(a.x, b.x) + pen.reach;
    const double minY = std::min(a.y, b.y) - pen.reach;
    const double maxY = std::max(a.y, b.y) + pen.reach;
    if (!(maxX > 0.0 && maxY > 0.0 && minX < width && minY < height))
        return;
    const int x0 = std::max(0, int(std::floor(minX)));
    const int x1 = std::min(width - 1, int(std::ceil(maxX)));
    const int y0 = std::max(0, int(std::floor(minY)));
    const int y1 = std::min(height - 1, int(std::ceil(maxY)));
    const float ax = float(a.x);
    const float ay = float(a.y);
    const float dx = float(b.x - a.x);
    const float dy = float(b.y - a.y);
    const float length2 = dx * dx + dy * dy;
    const float inverse = length2 > 0.0f ? 1.0f / length2 : 0.0f;
#if defined(__SSE2__)
    if (width >= 4) {
        // Four pixels of a row at a time; the last group of a row steps back inside the mask, as
        // every pixel takes the largest of its shares, counting one twice changes nothing.
        const __m128 reach = _mm_set1_ps(pen.reach);
        const __m128 full = _mm_set1_ps(pen.full);
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 vdx = _mm_set1_ps(dx);
        const __m128 vdy = _mm_set1_ps(dy);
        const __m128 vinverse = _mm_set1_ps(inverse);
        const __m128 steps = _mm_set_ps(3.5f, 2.5f, 1.5f, 0.5f);
        for (int y = y0; y <= y1; ++y) {
            uint8_t* row = mask + size_t(y) * size_t(stride);
            const __m128 py = _mm_set1_ps(float(y) + 0.5f - ay);
            const __m128 pydy = _mm_mul_ps(py, vdy);
            for (int x = x0; x <= x1; x += 4) {
                const int at = std::min(x, width - 4);
                const __m128 px = _mm_add_ps(_mm_set1_ps(float(at) - ax), steps);
                __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(px, vdx), pydy), vinverse);
                t = _mm_min_ps(_mm_max_ps(t, zero), one);
                const __m128 ex = _mm_sub_ps(px, _mm_mul_ps(t, vdx));
                const __m128 ey = _mm_sub_ps(py, _mm_mul_ps(t, vdy));
                const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
                const __m128 share =
                    _mm_max_ps(_mm_min_ps(_mm_min_ps(_mm_sub_ps(reach, d), full), one), zero);
                const __m128i levels =
                    _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(share, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
                const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(levels, levels), levels);
                int32_t packed;
                std::memcpy(&packed, row + at, 4);
                const __m128i merged = _mm_max_epu8(_mm_cvtsi32_si128(packed), bytes);
                packed = _mm_cvtsi128_si32(merged);
                std::memcpy(row + at, &packed, 4);
            }
        }
        return;
    }
#endif
    for (int y = y0; y <= y1; ++y) {
        uint8_t* row = mask + size_t(y) * size_t(stride);
        const float py = float(y) + 0.5f - ay;
        for (int x = x0; x <= x1; ++x)
            row[x] = std::max(row[x], levelAt(pen, float(x) + 0.5f - ax, py, dx, dy, inverse));
    }
}

// The part of the segment from a to b within the rectangle, in place; false when none is. Done in
// double precision, so that a segment reaching far beyond the mask is drawn where it crosses it.
bool clipSegment(Point& a, Point& b, double minX, double minY, double maxX, double maxY) {
    double from = 0.0;
    double to = 1.0;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x - minX, maxX - a.x, a.y - minY, maxY - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0)
            from = std::max(from, r);
        else
            to = std::min(to, r);
        if (from > to)
            return false;
    }
    const Point start = a;
    if (to < 1.0)
        b = {start.x + dx * to, start.y + dy * to};
    if (from > 0.0)
        a = {start.x + dx * from, start.y + dy * from};
    return true;
}

} // namespace

void rasterizeLine(uint8_t* mask, int stride, int width, int height, const Point* points, size_t count,
                   double halfWidth) {
    // A single point is no line: it draws nothing, as a stroke of it would not.
    if (count < 2 || !(halfWidth > 0.0) || width <= 0 || height <= 0)
        return;
    const Pen pen{float(halfWidth + 0.5), float(std::min(2.0 * halfWidth, 1.0))};
    // Beyond the reach outside the mask a segment adds nothing to it.
    const double margin = double(pen.reach) + 1.0;
    for (size_t i = 1; i < count; ++i) {
        Point a = points[i - 1];
        Point b = points[i];
        if (clipSegment(a, b, -margin, -margin, width + margin, height + margin))
            addSegment(mask, stride, width, height, a, b, pen);
    }
}

std::vector<uint32_t> simplifiedLine(const std::vector<Point>& points, double tolerance) {
    std::vector<uint32_t> kept;
    if (points.empty())
        return kept;
    const size_t last = points.size() - 1;
    std::vector<char> keep(points.size(), 0);
    keep[0] = 1;
    keep[last] = 1;
    const double tolerance2 = tolerance * tolerance;
    std::vector<std::pair<size_t, size_t>> pending;
    if (last > 1)
        pending.emplace_back(0, last);
    while (!pending.empty()) {
        const auto [first, end] = pending.back();
        pending.pop_back();
        const Point& a = points[first];
        const Point& b = points[end];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        double farthest = -1.0;
        size_t at = first;
        for (size_t i = first + 1; i < end; ++i) {
            // The distance to the segment (not the line), so that a line that turns back keeps its turn.
            const double px = points[i].x - a.x;
            const double py = points[i].y - a.y;
            const double t = length2 > 0.0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx;
            const double ey = py - t * dy;
            const double d2 = ex * ex + ey * ey;
            if (d2 > farthest) {
                farthest = d2;
                at = i;
            }
        }
        if (farthest > tolerance2) {
            keep[at] = 1;
            if (at - first > 1)
                pending.emplace_back(first, at);
            if (end - at > 1)
                pending.emplace_back(at, end);
        }
    }
    for (size_t i = 0; i <= last; ++i)
        if (keep[i])
            kept.push_back(uint32_t(i));
    return kept;
}

} // namespace platform
