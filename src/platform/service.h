#pragma once

// One replaceable process-wide instance of a platform interface. The real
// implementation is made on first use; tests install a fake with set() and
// restore the real one with set(nullptr). The slot never owns an installed fake.
template <class Interface>
class ServiceSlot
{
public:
    using Factory = Interface *(*)();

    explicit constexpr ServiceSlot(Factory makeReal) : m_makeReal(makeReal) { }

    Interface &get()
    {
        if (m_current)
            return *m_current;
        if (!m_real)
            m_real = m_makeReal();
        return *m_real;
    }

    void set(Interface *replacement) { m_current = replacement; }

private:
    Factory m_makeReal;
    Interface *m_current = nullptr;
    Interface *m_real = nullptr; // lives to the end of the process
};
