#pragma once

#include <QImage>
#include <QSize>

#include <algorithm>
#include <utility>
#include <vector>

namespace Imaging::Detail {

// Reduces rows of premultiplied ARGB32 pixels as they come, one source row at a time, so a
// picture of any height needs only its target and two rows of sums in memory. Each source row is
// added, weighted by the part of it inside the target row, into a row of sums (one or two, where
// it straddles a target row's edge); a finished row of sums is then averaged across.
class AreaReducer
{
public:
    AreaReducer(const QSize &source, const QSize &target, bool alpha)
        : m_source(source), m_target(target),
          m_out(target, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32),
          m_sum(size_t(source.width()) * 4, 0.f), m_carry(size_t(source.width()) * 4, 0.f)
    {
        if (m_out.isNull())
            return;
        // Across: the part of each source pixel that falls into each target column.
        const double sx = double(source.width()) / target.width();
        m_first.reserve(size_t(target.width()) + 1);
        for (int ox = 0; ox < target.width(); ++ox) {
            const double a = ox * sx;
            const double b = std::min<double>((ox + 1) * sx, source.width());
            m_first.push_back(int(m_weights.size()));
            m_start.push_back(int(a));
            for (int x = int(a); x < b; ++x)
                m_weights.push_back(float(std::min<double>(x + 1, b) - std::max<double>(x, a)));
        }
        m_first.push_back(int(m_weights.size()));
        m_sy = double(source.height()) / target.height();
        m_scale = float(1.0 / (sx * m_sy));
    }

    bool ok() const { return !m_out.isNull(); }

    void addRow(const QRgb *line)
    {
        if (m_outY >= m_target.height())
            return;
        const auto *bytes = reinterpret_cast<const uchar *>(line);
        const double top = m_y++;
        const double rowEnd = (m_outY + 1) * m_sy;
        const bool last = m_y == m_source.height();
        if (m_y <= rowEnd || last) {
            add(m_sum, bytes, 1.f);
            if (m_y >= rowEnd - 1e-9 || last)
                emitRow();
            return;
        }
        // The row straddles the edge: its upper part ends this target row, the rest begins the next.
        add(m_sum, bytes, float(rowEnd - top));
        add(m_carry, bytes, float(m_y - rowEnd));
        emitRow();
        std::swap(m_sum, m_carry);
    }

    // The reduced picture, handed over (the reducer keeps no reference, so it is not copied
    // when its settings change later).
    QImage result() { return m_outY == m_target.height() ? std::exchange(m_out, QImage()) : QImage(); }

private:
    static void add(std::vector<float> &sum, const uchar *__restrict bytes, float w)
    {
        float *__restrict s = sum.data();
        const size_t n = sum.size();
        for (size_t i = 0; i < n; ++i)
            s[i] += w * float(bytes[i]);
    }

    void emitRow()
    {
        auto *out = reinterpret_cast<QRgb *>(m_out.scanLine(m_outY));
        const bool alpha = m_out.hasAlphaChannel();
        const float *sum = m_sum.data();
        for (int ox = 0; ox < m_target.width(); ++ox) {
            float c0 = 0, c1 = 0, c2 = 0, c3 = 0; // blue, green, red, alpha as they lie in memory
            const float *w = m_weights.data() + m_first[size_t(ox)];
            const int n = m_first[size_t(ox) + 1] - m_first[size_t(ox)];
            const float *p = sum + size_t(m_start[size_t(ox)]) * 4;
            for (int k = 0; k < n; ++k, p += 4) {
                c0 += w[k] * p[0];
                c1 += w[k] * p[1];
                c2 += w[k] * p[2];
                c3 += w[k] * p[3];
            }
            const float c[4] = { c0, c1, c2, c3 };
            auto channel = [&](int j) { return std::clamp(int(c[j] * m_scale + 0.5f), 0, 255); };
            const int a = alpha ? channel(3) : 255;
            out[ox] = qRgba(std::min(channel(2), a), std::min(channel(1), a), std::min(channel(0), a), a);
        }
        std::fill(m_sum.begin(), m_sum.end(), 0.f);
        ++m_outY;
    }

    QSize m_source, m_target;
    QImage m_out;
    std::vector<int> m_start, m_first;
    std::vector<float> m_weights, m_sum, m_carry;
    double m_sy = 1;
    float m_scale = 1;
    int m_y = 0;
    int m_outY = 0;
};

} // namespace Imaging::Detail
