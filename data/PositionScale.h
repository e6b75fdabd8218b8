#pragma once

// Millimetres per position count of a series' readings with the constants
// derived from it. Each store keeps its own, so a project that mixes probe
// classes evaluates every series with the scale it was recorded with.
class CPositionScale
{
public:
    static constexpr double Default = 2.749;
    static constexpr double ProbeClass2 = 3.0473448739820994; // the class with the longer count
    static constexpr double InchPerMm = 0.03937007874015748;

    explicit CPositionScale(double scale = Default) { Set(scale); }

    static double ForProbeClass(int probeClass) { return probeClass == 2 ? ProbeClass2 : Default; }

    // A scale that is not a finite positive number falls back to the default:
    // distances divide by it.
    void Set(double scale);

    double Scale() const { return m_scale; }
    double Scale529() const { return m_scale529; }
    double Inverse() const { return m_inverse; }
    double Inch() const { return m_inch; }

    // The probe class the scale was last switched for (-1: none yet). Switches
    // to the class' scale when the class differs; true when it did.
    int CachedProbeClass() const { return m_probeClass; }
    bool SwitchToProbeClass(int probeClass);

private:
    double m_scale = Default;
    double m_scale529 = Default / 52.9;
    double m_inverse = 1.0 / Default;
    double m_inch = Default * InchPerMm;
    int m_probeClass = -1;
};
