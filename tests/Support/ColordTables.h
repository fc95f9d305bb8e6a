#pragma once

// The spectral tables of colord's data package (Debian colord-data) as independent references of the colour
// tests: the CIE 1931 2-degree colour matching functions and the CIE illuminants, and XYZ integrated from them.

#include "Core/Types/Composite/Vector.h"

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ColordTables
{

// A table: the sets between BEGIN_DATA and END_DATA, one per line, and the first wavelength.
struct Spectral
{
    double start = 0;
    std::vector<std::vector<double>> sets;
};

inline Spectral Read(const std::string& path)
{
    Spectral table;
    std::ifstream file(path);
    std::string line;
    bool inData = false;
    while (std::getline(file, line))
    {
        if (line.rfind("SPECTRAL_START_NM", 0) == 0)
        {
            table.start = std::stod(line.substr(17));
        }
        else if (line.rfind("BEGIN_DATA", 0) == 0 && line.rfind("BEGIN_DATA_FORMAT", 0) != 0)
        {
            inData = true;
        }
        else if (line.rfind("END_DATA", 0) == 0 && line.rfind("END_DATA_FORMAT", 0) != 0)
        {
            inData = false;
        }
        else if (inData)
        {
            std::istringstream values(line);
            std::vector<double> set;
            double v;
            while (values >> v)
            {
                set.push_back(v);
            }
            table.sets.push_back(set);
        }
    }
    return table;
}

// The colour matching functions, 360-830 nm every 5 nm.
inline const Spectral& Observer()
{
    static const Spectral table = Read("/usr/share/colord/cmf/CIE1931-2deg-XYZ.cmf");
    return table;
}

// The CIE D65 spectrum, 300-830 nm every 5 nm.
inline const Spectral& IlluminantD65()
{
    static const Spectral table = Read("/usr/share/colord/illuminant/CIE-D65.sp");
    return table;
}

// CIE XYZ of a spectrum given as a function of the wavelength in nanometres, scaled to Y = 1.
template <typename F> Core::Types::Composite::Vector3f Integrate(F&& spectrum)
{
    const Spectral& cmf = Observer();
    double x = 0, y = 0, z = 0;
    for (std::size_t i = 0; i < cmf.sets[0].size(); ++i)
    {
        const double power = spectrum(cmf.start + 5.0 * double(i));
        x += power * cmf.sets[0][i];
        y += power * cmf.sets[1][i];
        z += power * cmf.sets[2][i];
    }
    return Core::Types::Composite::Vector3f(float(x / y), 1.0f, float(z / y));
}

// XYZ of the D65 spectrum at Y = 1.
inline Core::Types::Composite::Vector3f IntegrateD65()
{
    const Spectral& d65 = IlluminantD65();
    return Integrate([&d65](double nm) { return d65.sets[0][std::size_t((nm - d65.start) / 5.0)]; });
}

} // namespace ColordTables
