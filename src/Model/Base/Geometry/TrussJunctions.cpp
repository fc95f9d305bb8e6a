// The junction and angle pieces of the truss generator: the node grid, the member lists and the angle pieces.
#include "Model/Base/Geometry/TrussJunctions.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>

namespace Model::Base::TrussJunctions
{

using Core::Types::Composite::Vector3f;

namespace
{

// The pieces as they are drawn up: "k.a*m.b dir" is an assembly point at the midpoint of N(k, a) and N(m, b)
// pointing along dir; "k.a-m.b T" a chord and "k.a-m.b B" a brace between two nodes. A chord may be followed by
// its start and end cut angles ("0/-45", degrees), its roll ("r90", "r-90") and, last, whether its start and end
// rims are shown ("v") or hidden ("h").
const std::vector<JunctionText> Texts = {
    {301, "0.0*0.4 -Z, 7.0*7.4 +X",
     "1.1-3.2 T 0/-45 vh, 6.3-3.2 T 0/45 vh, 1.0-3.3 T vh, 6.0-3.1 T vh, 0.4-4.4 T 0/-45 vh, 7.4-4.4 T 0/45 vh, 9.0-9.1 B, 9.1-8.4 B, 8.4-9.0 B, 10.0-10.3 B, 10.3-11.4 B, 11.4-10.0 B, 3.2-4.4 B, 5.1-2.3 B, 8.4-3.0 B, 11.4-3.0 B, 4.4-9.1 B, 4.4-10.3 B"},
    {302, "0.0*0.4 -Z, 7.0*7.4 +X, 7.1*7.5 -X",
     "6.0-6.1 T vv, 6.3-6.2 T vv, 1.0-3.3 T vh, 1.1-3.2 T vh, 0.4-4.4 T vh, 7.4-7.5 T vv, 9.0-9.1 B, 9.1-8.4 B, 8.4-9.0 B, 10.0-10.3 B, 10.3-11.4 B, 11.4-10.0 B, 10.1-10.2 B, 10.2-11.5 B, 11.5-10.1 B, 10.3-3.0 B, 3.0-3.2 B, 3.2-10.1 B, 10.0-5.4 B, 5.4-3.1 B, 3.1-11.5 B, 11.4-3.3 B, 3.3-5.5 B, 5.5-10.2 B, 9.0-3.1 B, 9.1-2.4 B, 8.4-3.0 B"},
    {303, "0.0*0.4 -Z, 7.0*7.4 +X, 0.3*0.7 +Z, 7.1*7.5 -X",
     "6.0-6.1 T vv, 6.3-6.2 T vv, 1.0-1.3 T vv, 1.1-1.2 T vv, 0.4-0.7 T vv, 7.4-7.5 T vv, 9.0-9.1 B, 9.1-8.4 B, 8.4-9.0 B, 10.0-10.3 B, 10.3-11.4 B, 11.4-10.0 B, 10.1-10.2 B, 10.2-11.5 B, 11.5-10.1 B, 9.3-9.2 B, 9.2-8.6 B, 8.6-9.3 B, 10.3-3.0 B, 3.0-3.2 B, 3.2-10.1 B, 10.0-5.4 B, 5.4-3.1 B, 3.1-11.5 B, 11.4-3.3 B, 3.3-5.5 B, 5.5-10.2 B, 9.0-3.1 B, 9.1-2.4 B, 8.4-3.0 B, 9.2-3.3 B, 9.3-2.6 B, 8.6-3.2 B"},
    {304, "0.0*0.4 -Z, 12.8*2.11 -Y",
     "1.1-3.2 T 0/45 r90 vh, 3.10-3.2 T 0/45 r-90 vh, 1.0-3.3 T 0/45 r90 vh, 3.11-3.3 T 0/45 r-90 vh, 0.4-12.4 T 0/45 r90 vh, 12.8-12.4 T 0/45 r-90 vh, 9.0-9.1 B, 9.1-8.4 B, 8.4-9.0 B, 12.12-3.14 B, 3.14-3.15 B, 3.15-12.12 B, 9.1-13.0 B, 13.1-8.4 B, 9.0-12.4 B, 12.4-3.2 B, 12.4-3.3 B, 3.2-3.3 B, 13.0-3.2 B, 3.2-3.7 B, 3.7-3.14 B, 3.15-12.4 B, 12.12-3.6 B"},
    {305, "0.0*0.4 -Z, 0.3*0.7 +Z, 12.8*2.11 -Y",
     "1.1-1.2 T vv, 1.0-1.3 T vv, 0.4-0.7 T vv, 3.10-3.2 T vh, 3.9-3.1 T vh, 14.8-14.0 T vh, 5.0-5.1 T hh, 9.0-9.1 B, 9.1-8.4 B, 8.4-9.0 B, 9.2-9.3 B, 9.3-8.7 B, 8.7-9.2 B, 3.13-3.14 B, 3.14-14.12 B, 14.12-3.13 B, 9.0-3.1 B, 3.3-9.2 B, 9.1-2.4 B, 2.4-3.2 B, 3.2-8.6 B, 8.4-3.0 B, 3.0-2.7 B, 2.7-9.3 B, 3.2-3.5 B, 3.5-3.14 B, 3.6-14.12 B, 3.13-14.4 B"},
    {306, "0.0*0.4 -Z, 7.0*7.4 +X, 12.8*2.11 -Y",
     "1.1-3.2 T 0/-45 vh, 6.3-3.2 T 0/45 vh, 6.0-3.1 T vh, 1.0-3.3 T vh, 0.4-4.4 T 0/-45 vh, 7.4-4.4 T 0/45 vh, 3.10-3.2 T vh, 3.9-3.1 T vh, 14.8-14.4 T vh, 9.0-9.1 B, 9.1-8.4 B, 8.4-9.0 B, 10.0-10.3 B, 10.3-11.4 B, 11.4-10.0 B, 3.13-3.14 B, 3.14-14.12 B, 14.12-3.13 B, 9.0-3.1 B, 3.1-3.3 B, 3.3-10.0 B, 9.1-4.4 B, 4.4-3.2 B, 4.4-10.3 B, 8.4-3.0 B, 3.0-11.4 B, 3.2-3.5 B, 3.5-3.14 B, 3.6-14.12 B, 3.13-14.4 B"},
    {307, "0.0*0.4 -Z, 7.0*7.4 +X, 12.8*2.11 -Y",
     "1.1-3.2 T 0/-45 vh, 6.3-3.2 T 0/45 vh, 6.0-3.1 T vh, 1.0-3.3 T vh, 0.4-4.4 T 0/-45 vh, 7.4-4.4 T 0/45 vh, 3.10-3.2 T vh, 3.11-3.3 T vh, 12.8-12.4 T vh, 9.0-9.1 B, 9.1-8.4 B, 8.4-9.0 B, 10.0-10.3 B, 10.3-11.4 B, 11.4-10.0 B, 12.12-3.14 B, 3.14-3.15 B, 3.15-12.12 B, 9.0-3.1 B, 3.1-3.3 B, 3.3-10.0 B, 9.1-4.4 B, 4.4-3.2 B, 4.4-10.3 B, 8.4-3.0 B, 3.0-11.4 B, 12.4-3.14 B, 12.12-3.7 B, 3.6-3.15 B"},
    {308, "0.0*0.4 -Z, 7.0*7.4 +X, 0.3*0.7 +Z, 12.8*2.11 -Y",
     "1.1-1.2 T vv, 1.0-1.3 T vv, 0.4-0.7 T vv, 3.10-3.2 T vh, 3.9-3.1 T vh, 14.8-14.4 T vh, 3.1-6.0 T hv, 3.2-6.3 T hv, 4.4-7.4 T hv, 9.0-9.1 B, 9.1-8.4 B, 8.4-9.0 B, 9.2-9.3 B, 9.3-8.7 B, 8.7-9.2 B, 10.0-10.3 B, 10.3-11.4 B, 11.4-10.0 B, 3.13-3.14 B, 3.14-14.12 B, 14.12-3.13 B, 9.0-3.1 B, 3.1-3.3 B, 3.3-9.2 B, 9.1-2.4 B, 2.4-3.2 B, 3.2-8.6 B, 8.4-3.0 B, 3.0-2.7 B, 2.7-9.3 B, 10.0-5.4 B, 11.4-3.3 B, 10.3-3.0 B, 3.5-3.14 B, 3.6-14.12 B, 3.13-14.4 B"},
    {351, "0.0*0.4 -Z, 7.0*7.4 +X",
     "1.5-3.6 T 0/-45 vh, 6.7-3.6 T 0/45 vh, 1.4-3.7 T vh, 6.4-3.5 T vh, 15.1-18.2 T 0/-45 vh, 21.3-18.2 T 0/45 vh, 15.0-18.0 T 0/-45 vh, 21.0-18.0 T 0/45 vh, 18.2-3.6 B, 18.0-3.4 B, 18.2-3.7 B, 18.2-3.5 B, 9.4-9.5 B, 9.5-16.1 B, 16.1-16.0 B, 16.0-9.4 B, 10.7-10.4 B, 10.4-20.0 B, 20.0-20.3 B, 20.3-10.7 B"},
    {352, "0.0*0.4 -Z, 7.0*7.4 +X, 7.1*7.5 -X",
     "1.5-3.6 T vh, 1.4-3.7 T vh, 6.7-6.6 T vv, 6.4-6.5 T vv, 15.0-18.3 T vh, 15.1-18.2 T vh, 21.0-21.1 T vv, 21.3-21.2 T vv, 18.3-3.7 B, 18.2-3.6 B, 9.4-9.5 B, 9.5-16.1 B, 16.1-16.0 B, 16.0-9.4 B, 10.7-10.4 B, 10.4-20.0 B, 20.0-20.3 B, 20.3-10.7 B, 10.6-10.5 B, 10.5-20.1 B, 20.1-20.2 B, 20.2-10.6 B"},
    {353, "0.0*0.4 -Z, 7.0*7.4 +X, 7.1*7.5 -X, 0.3*0.7 +Z",
     "1.5-1.6 T vv, 1.4-1.7 T vv, 6.7-6.6 T vv, 6.4-6.5 T vv, 15.0-15.3 T vv, 15.1-15.2 T vv, 21.0-21.1 T vv, 21.3-21.2 T vv, 9.4-9.5 B, 9.5-16.1 B, 16.1-16.0 B, 16.0-9.4 B, 10.7-10.4 B, 10.4-20.0 B, 20.0-20.3 B, 20.3-10.7 B, 10.6-10.5 B, 10.5-20.1 B, 20.1-20.2 B, 20.2-10.6 B, 9.7-9.6 B, 9.6-16.2 B, 16.2-16.3 B, 16.3-9.7 B"},
    {401, "0.0*0.4 -Z, 7.0*7.4 +X",
     "1.1-3.2 T 0/-45 vh, 6.3-3.2 T 0/45 vh, 1.5-3.6 T 0/-45 vh, 6.7-3.6 T 0/45 vh, 1.0-3.3 T vh, 6.0-3.1 T vh, 1.4-3.7 T vh, 6.4-3.5 T vh, 3.0-3.4 B, 3.1-3.5 B, 3.2-3.6 B, 3.3-3.7 B"},
    {402, "0.0*0.4 -Z, 7.0*7.4 +X, 7.1*7.5 -X",
     "6.0-6.1 T vv, 6.3-6.2 T vv, 6.4-6.5 T vv, 6.7-6.6 T vv, 1.0-3.3 T vh, 1.1-3.2 T vh, 1.4-3.7 T vh, 1.5-3.6 T vh, 3.0-3.4 B, 3.1-3.5 B, 3.2-3.6 B, 3.3-3.7 B"},
    {403, "0.0*0.4 -Z, 7.0*7.4 +X, 0.3*0.7 +Z, 7.1*7.5 -X",
     "6.0-6.1 T vv, 6.3-6.2 T vv, 6.4-6.5 T vv, 6.7-6.6 T vv, 1.0-1.3 T vv, 1.1-1.2 T vv, 1.4-1.7 T vv, 1.5-1.6 T vv, 3.0-3.4 T vv, 3.1-3.5 T vv, 3.2-3.6 T vv, 3.3-3.7 T vv"},
    {404, "0.0*0.4 -Z, 7.0*7.4 +X, 4.11*4.11 -Y",
     "1.1-3.2 T 0/-45 vh, 6.3-3.2 T 0/45 vh, 1.5-3.6 T 0/-45 vh, 6.7-3.6 T 0/45 vh, 1.0-3.3 T vh, 6.0-3.1 T vh, 1.4-3.7 T vh, 6.4-3.5 T vh, 3.0-3.8 T vv, 3.1-3.9 T vv, 3.2-3.10 T vv, 3.3-3.11 T vv"},
    {405, "0.0*0.4 -Z, 7.0*7.4 +X, 7.1*7.5 -X, 4.11*4.11 -Y",
     "6.0-6.1 T vv, 6.3-6.2 T vv, 6.4-6.5 T vv, 6.7-6.6 T vv, 1.0-3.3 T vh, 1.1-3.2 T vh, 1.4-3.7 T vh, 1.5-3.6 T vh, 3.0-3.8 T vv, 3.1-3.9 T vv, 3.2-3.10 T vv, 3.3-3.11 T vv"},
    {406, "0.0*0.4 -Z, 7.0*7.4 +X, 0.3*0.7 +Z, 7.1*7.5 -X, 4.11*4.11 -Y",
     "6.0-6.1 T vv, 6.3-6.2 T vv, 6.4-6.5 T vv, 6.7-6.6 T vv, 1.0-1.3 T vv, 1.1-1.2 T vv, 1.4-1.7 T vv, 1.5-1.6 T vv, 3.0-3.8 T vv, 3.1-3.9 T vv, 3.2-3.10 T vv, 3.3-3.11 T vv"},
    {407, "0.0*0.4 -Z, 7.0*7.4 +X, 0.3*0.7 +Z, 7.1*7.5 -X, 4.16*4.16 +Y, 4.11*4.11 -Y",
     "6.0-6.1 T vv, 6.3-6.2 T vv, 6.4-6.5 T vv, 6.7-6.6 T vv, 1.0-1.3 T vv, 1.1-1.2 T vv, 1.4-1.7 T vv, 1.5-1.6 T vv, 3.16-3.8 T vv, 3.17-3.9 T vv, 3.18-3.10 T vv, 3.19-3.11 T vv"},
    {501, "0.0*0.4 -Z, 7.0*7.4 +X, 0.3*0.7 +Z, 7.1*7.5 -X",
     "3.0-3.1 T 45/-45 vv, 3.3-3.2 T -45/45 vv, 3.4-3.5 T 45/-45 vv, 3.7-3.6 T -45/45 vv, 3.0-3.3 T -45/45 vv, 3.1-3.2 T 45/-45 vv, 3.4-3.7 T -45/45 vv, 3.5-3.6 T 45/-45 vv, 3.0-3.4 T hh, 3.1-3.5 T hh, 3.2-3.6 T hh, 3.3-3.7 T hh"},
    {502, "0.0*0.4 -Z, 2.11*12.8 -Y",
     "0.0-2.3 T 0/45 r90 vh, 2.11-2.3 T 0/45 r-90 vh, 1.5-13.5 T 0/45 r90 vh, 13.9-13.5 T 0/45 r-90 vh, 1.4-13.4 T 0/45 r90 vh, 13.8-13.4 T 0/45 r-90 vh, 9.4-9.5 B, 9.5-8.0 B, 8.0-9.4 B, 13.12-13.13 B, 13.13-2.15 B, 2.15-13.12 B, 13.4-13.5 B, 13.4-2.3 B, 13.5-2.3 B, 13.4-2.15 B, 13.5-2.15 B, 13.12-13.5 B, 13.5-9.4 B, 13.5-8.0 B, 13.4-8.0 B"},
    {503, "0.0*0.4 -Z, 0.3*0.7 +Z, 12.8*2.11 -Y",
     "1.5-1.6 T vv, 1.4-1.7 T vv, 0.0-0.3 T vv, 3.10-3.6 T vh, 3.9-3.5 T vh, 14.8-14.4 T vh, 5.4-5.5 T hh, 8.0-9.5 B, 9.5-9.4 B, 9.4-8.0 B, 8.3-9.6 B, 9.6-9.7 B, 9.7-8.3 B, 3.13-3.14 B, 3.14-14.12 B, 14.12-3.13 B, 9.7-3.6 B, 3.5-9.4 B, 9.6-2.3 B, 3.7-8.3 B, 3.7-2.0 B, 2.0-9.4 B, 2.3-3.5 B, 3.5-8.0 B, 3.5-3.14 B, 3.6-14.12 B, 3.13-14.4 B"},
    {504, "0.0*0.4 -Z, 7.0*7.4 +X, 14.8*5.9 -Y",
     "0.0-4.0 T 0/-45 vh, 7.0-4.0 T 0/45 vh, 1.5-3.6 T 0/-45 vh, 6.7-3.6 T 0/45 vh, 1.4-3.4 T 0/-45 vh, 6.4-3.4 T 0/45 vh, 3.10-3.6 T vh, 3.9-3.5 T vh, 14.8-14.0 T vh, 10.7-11.0 B, 11.0-10.4 B, 10.4-10.7 B, 8.0-9.5 B, 9.5-9.4 B, 9.4-8.0 B, 3.14-3.13 B, 3.13-14.12 B, 14.12-3.14 B, 4.0-3.6 B, 4.0-3.4 B, 4.0-3.5 B, 3.5-8.0 B, 4.0-3.7 B, 3.7-11.0 B, 5.0-10.4 B, 10.7-3.4 B, 3.4-9.5 B, 9.4-2.0 B, 3.5-3.14 B, 3.6-14.12 B, 3.13-14.4 B"},
    {505, "0.0*0.4 -Z, 7.0*7.4 +X, 12.8*2.11 -Y",
     "0.0-4.0 T 0/-45 vh, 7.0-4.0 T 0/45 vh, 1.5-3.6 T 0/-45 vh, 6.7-3.6 T 0/45 vh, 1.4-3.4 T 0/-45 vh, 6.4-3.4 T 0/45 vh, 3.10-3.6 T vh, 3.11-3.7 T vh, 12.8-12.0 T vh, 10.7-11.0 B, 11.0-10.4 B, 10.4-10.7 B, 8.0-9.5 B, 9.5-9.4 B, 9.4-8.0 B, 3.14-3.15 B, 3.15-12.12 B, 12.12-3.14 B, 4.0-3.6 B, 4.0-3.4 B, 4.0-3.5 B, 3.5-8.0 B, 4.0-3.7 B, 3.7-11.0 B, 5.0-10.4 B, 10.7-3.4 B, 3.4-9.5 B, 9.4-2.0 B, 3.15-3.6 B, 12.12-3.7 B, 3.14-12.4 B"},
    {506, "1.20*1.21 -Z, 6.23*6.20 +X",
     "1.21-3.22 T 0/-45 vh, 6.23-3.22 T 0/45 vh, 1.20-3.20 T 0/-45 vh, 6.20-3.20 T 0/45 vh, 9.20-9.21 B, 10.20-10.23 B, 3.20-3.22 B, 3.20-9.21 B, 3.20-10.23 B"},
    {507, "0.4*0.0 -Z, 7.4*7.0 +X",
     "0.0-4.0 T 0/-45 vh, 7.0-4.0 T 0/45 vh, 0.4-4.4 T 0/-45 vh, 7.4-4.4 T 0/45 vh, 8.0-8.4 B, 4.0-4.4 B, 11.0-11.4 B, 8.0-4.4 B, 4.4-11.0 B"},
    {508, "1.20*1.21 -Z, 6.23*6.20 +X, 7.21*7.22 -X",
     "1.21-3.21 T vh, 1.20-3.20 T vh, 6.20-6.21 T vv, 6.23-6.22 T vv, 9.20-9.21 B, 10.20-10.23 B, 10.21-10.22 B, 3.20-9.21 B, 10.23-3.20 B, 3.20-3.22 B, 3.22-10.21 B"},
    {509, "0.4*0.0 -Z, 7.6*7.2 -X, 7.7*7.3 +X",
     "7.0-7.1 T vv, 7.4-7.5 T vv, 0.0-4.3 T vh, 0.4-4.7 T vh, 8.4-8.0 B, 11.3-11.7 B, 11.2-11.6 B, 4.4-4.0 B, 4.0-8.4 B, 11.2-4.6 B, 4.6-11.3 B"},
    {510, "1.20*1.21 -Z, 6.23*6.20 +X, 7.21*7.22 -X, 1.23*1.22 +Z",
     "1.21-3.21 T vh, 1.20-3.20 T vh, 6.20-6.21 T vv, 6.23-6.22 T vv, 1.22-3.22 T vh, 1.23-3.23 T vh, 9.20-9.21 B, 10.20-10.23 B, 10.21-10.22 B, 9.23-9.22 B, 3.20-9.21 B, 10.23-3.20 B, 3.20-3.22 B, 3.22-10.21 B, 3.23-9.22 B"},
    {511, "0.7*0.3 +Z, 0.4*0.0 -Z, 7.6*7.2 -X, 7.7*7.3 +X",
     "7.0-7.1 T vv, 7.4-7.5 T vv, 0.3-0.0 T vv, 0.7-0.4 T vv, 4.7-4.3 T hh, 8.7-8.3 B, 8.4-8.0 B, 11.3-11.7 B, 11.2-11.6 B, 8.7-4.0 B, 4.0-8.4 B, 11.2-4.6 B, 4.6-11.3 B"},
};

// Six braces on the faces of the central block of the box pieces 401-407, after their members.
const char* const BoxFaceBraces = "3.2-3.0 B, 3.5-3.7 B, 3.0-3.5 B, 3.2-3.7 B, 3.4-3.3 B, 3.6-3.1 B";

// The number of rows in the kinds table of NodePosition; a new row needs this raised.
constexpr int KindCount = 22;
// Six height levels times four quadrants, as NodePosition splits a code.
constexpr int CodeCount = 24;

// A cursor over one null-terminated text, which must outlive it. Methods step forward over what
// they match. After a false the cursor may stand in the middle of an item, so the callers give up
// the whole text instead of trying another reading.
class Parser
{
public:
    explicit Parser(const char* text) : at(text) {}

    bool AtEnd()
    {
        SkipBlanks();
        return *at == '\0';
    }
    // A ", " between items (none after the last).
    bool Separator()
    {
        // Succeeds at the end of the text without moving. The blank after a comma is left for the
        // next AtEnd or NodeOf to skip.
        SkipBlanks();
        if (*at == '\0')
            return true;
        if (*at != ',')
            return false;
        ++at;
        return true;
    }
    // Does not skip blanks, so the signs inside an item must follow directly on what comes before
    // them.
    bool Literal(char c)
    {
        if (*at != c)
            return false;
        ++at;
        return true;
    }
    bool Number(int& value)
    {
        if (*at < '0' || *at > '9')
            return false;
        value = 0;
        while (*at >= '0' && *at <= '9')
        {
            value = value * 10 + (*at - '0');
            // Stops the number long before value could overflow: in "1234" the fourth digit makes
            // 1234 and the read fails.
            if (value > 1000)
                return false;
            ++at;
        }
        return true;
    }
    bool SignedNumber(float& value)
    {
        // The minus is read apart from the digits, and a lone "-" fails in Number.
        const bool negative = Literal('-');
        int magnitude = 0;
        if (!Number(magnitude))
            return false;
        value = negative ? -float(magnitude) : float(magnitude);
        return true;
    }
    // The dot separates two whole numbers and is not a decimal point: "3.10" is kind 3, code 10,
    // and differs from "3.1". The range test protects both the narrowing to one byte and the table
    // lookups in NodePosition, which do not test again.
    bool NodeOf(Node& node)
    {
        SkipBlanks();
        int kind = 0, code = 0;
        if (!Number(kind) || !Literal('.') || !Number(code) || kind >= KindCount || code >= CodeCount)
            return false;
        node.kind = static_cast<std::uint8_t>(kind);
        node.code = static_cast<std::uint8_t>(code);
        return true;
    }
    // Reads a sign and an axis letter into a unit vector, so "-Z" gives (0, 0, -1).
    bool Direction(Vector3f& direction)
    {
        SkipBlanks();
        const char sign = *at;
        if (sign != '+' && sign != '-')
            return false;
        ++at;
        const float s = sign == '+' ? 1.0f : -1.0f;
        switch (*at++)
        {
        case 'X':
            direction = Vector3f(s, 0, 0);
            return true;
        case 'Y':
            direction = Vector3f(0, s, 0);
            return true;
        case 'Z':
            direction = Vector3f(0, 0, s);
            return true;
        default:
            return false;
        }
    }
    // The flags after "T": an optional cut pair, an optional roll, then the two rim letters.
    bool ChordFlags(Member& member)
    {
        SkipBlanks();
        // A digit or a minus can only open the cut pair, as the other flags start with a letter.
        // From "0/-45 r90 vh" come the cuts 0 and -45, the roll 90, a shown start rim and a hidden
        // end rim. Parts that are absent leave the member's fields untouched.
        if ((*at >= '0' && *at <= '9') || *at == '-')
        {
            if (!SignedNumber(member.startCut) || !Literal('/') || !SignedNumber(member.endCut))
                return false;
            SkipBlanks();
        }
        if (Literal('r'))
        {
            if (!SignedNumber(member.roll))
                return false;
            SkipBlanks();
        }
        // The two letters must stand together, since Rim skips no blanks, and the start rim comes
        // first.
        return Rim(member.showStartRim) && Rim(member.showEndRim);
    }

private:
    void SkipBlanks()
    {
        while (*at == ' ')
            ++at;
    }
    bool Rim(bool& shown)
    {
        if (*at != 'v' && *at != 'h')
            return false;
        shown = *at++ == 'v';
        return true;
    }

    const char* at;
};

// On failure the members read so far stay in the vector. In "1.1-3.2 T 0/-45 vh" the two nodes are
// read around the "-", the blank is matched as a literal, and "T" then calls for the chord flags;
// a "B" has nothing after it.
bool ParseMembers(const char* text, std::vector<Member>& members)
{
    Parser parser(text);
    while (!parser.AtEnd())
    {
        Member member;
        if (!parser.NodeOf(member.a) || !parser.Literal('-') || !parser.NodeOf(member.b) || !parser.Literal(' '))
            return false;
        if (parser.Literal('T'))
        {
            member.chord = true;
            if (!parser.ChordFlags(member))
                return false;
        }
        else if (!parser.Literal('B'))
            return false;
        // Also rejects leftovers after a complete member, because only a comma or the end of the
        // text is accepted here.
        if (!parser.Separator())
            return false;
        members.push_back(member);
    }
    return true;
}

// Each item must have two nodes and a direction, even where both nodes are the same, as in
// "4.11*4.11 -Y". As with the members, points read before a failure are kept.
bool ParsePoints(const char* text, std::vector<Point>& points)
{
    Parser parser(text);
    while (!parser.AtEnd())
    {
        Point point;
        if (!parser.NodeOf(point.a) || !parser.Literal('*') || !parser.NodeOf(point.b) ||
            !parser.Direction(point.direction) || !parser.Separator())
            return false;
        points.push_back(point);
    }
    return true;
}

// Parsed once, on the first call, and left unchanged afterwards, so that pointers to its entries
// stay valid. The first call must come after Texts has been constructed, so it may not be made
// from a static initialiser in another file.
const std::map<std::int32_t, JunctionPiece>& Pieces()
{
    static const std::map<std::int32_t, JunctionPiece> pieces = [] {
        std::map<std::int32_t, JunctionPiece> parsed;
        for (const JunctionText& text : Texts)
        {
            JunctionPiece piece;
            // The lists are this file's own: one that does not parse is a fault of the program.
            if (!ParseJunction(text, piece))
                std::abort();
            // A second text with the same type would be ignored, as emplace keeps the entry that
            // is already there.
            parsed.emplace(text.type, std::move(piece));
        }
        return parsed;
    }();
    return pieces;
}

// Parsed once with the same grammar as the member lists, and likewise ends the program if the text
// does not parse.
const std::vector<Member>& FaceBraces()
{
    static const std::vector<Member> braces = [] {
        std::vector<Member> parsed;
        if (!ParseMembers(BoxFaceBraces, parsed))
            std::abort();
        return parsed;
    }();
    return braces;
}

// Asked both when counting and when adding, so that the two agree on the extra braces.
bool HasFaceBraces(std::int32_t type)
{
    return type >= 401 && type <= 407;
}

Vector3f Midpoint(const Vector3f& a, const Vector3f& b)
{
    return Vector3f((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

void AddNodeMember(const TrussGeometry::Parameters& p, const Member& member, TrussGeometry::Sink& sink)
{
    TrussGeometry::Tube tube;
    tube.start = NodePosition(p, member.a);
    tube.end = NodePosition(p, member.b);
    tube.diameter = member.chord ? p.tubeDiameter : p.braceDiameter;
    // Braces are open; so are chords as thick as the braces.
    tube.noStartCap = tube.noEndCap = tube.diameter == p.braceDiameter;
    // Cuts and roll are copied for chords; a brace keeps the tube's zero defaults, that is square
    // ends and no roll.
    if (member.chord)
    {
        tube.startCut = member.startCut;
        tube.endCut = member.endCut;
        tube.roll = member.roll;
        tube.hideStartRim = !member.showStartRim;
        tube.hideEndRim = !member.showEndRim;
    }
    else
        tube.hideStartRim = tube.hideEndRim = true;
    // Braces get an assembly line here too, unlike those of the straight, curved and angle pieces,
    // where chords alone have one.
    sink.AddAssemblyLine(tube.start, tube.end);
    sink.AddTube(tube);
}

} // namespace

const std::vector<JunctionText>& GetJunctionTexts()
{
    return Texts;
}

// The piece is reset first, so old contents are lost even when parsing fails. After a false it may
// be partly filled and should not be used.
bool ParseJunction(const JunctionText& text, JunctionPiece& piece)
{
    piece = JunctionPiece();
    piece.type = text.type;
    return ParsePoints(text.points, piece.points) && ParseMembers(text.members, piece.members);
}

// The pointer leads into the table of Pieces and stays valid while the program runs; callers must
// not free it. Null means that the type is not a junction piece, which includes the angle pieces
// 309 and 408.
const JunctionPiece* FindJunctionPiece(std::int32_t type)
{
    const auto& pieces = Pieces();
    const auto found = pieces.find(type);
    return found == pieces.end() ? nullptr : &found->second;
}

// The kind gives the distances from the centre in x and z, the code's remainder by 4 the quadrant
// that signs them, and the code divided by 4 the height. With the default sizes, node 3.2 has
// distances (0.145, 0.145), quadrant 2 and the top level, which is (-0.145, 0.145, 0.145).
Vector3f NodePosition(const TrussGeometry::Parameters& p, Node node)
{
    using Corner = TrussGeometry::Corner;
    const float t = p.tubeDiameter;
    const float w = p.sectionWidth / 2 - t / 2;
    const float h = p.sectionHeight / 2 - t / 2;
    // The same inset as that of the end frames of a straight length. Kinds that subtract it from
    // an arm length place the frame just inside the arm's end.
    const float e = t + p.braceDiameter / 2;
    // Equal to w when the section is square, and otherwise larger by height minus width: 0.34 -
    // 0.17 - 0.025 = 0.145 for the default sizes.
    const float c = p.sectionHeight - p.sectionWidth / 2 - t / 2;
    const float t7 = 0.7f * t;
    // Quadrants 0 to 3 are (+x, -z), (-x, -z), (-x, +z) and (+x, +z). The signs and the choice of
    // arm below must follow the same order, so that a node on the -x side uses the west length.
    const int q = node.code % 4;
    const float signX = q == 0 || q == 3 ? 1.0f : -1.0f;
    const float signZ = q <= 1 ? -1.0f : 1.0f;
    const float ax = p.corners[q == 0 || q == 3 ? Corner::East : Corner::West];
    const float az = p.corners[q <= 1 ? Corner::North : Corner::South];
    // Magnitudes (X, Z) by kind.
    const float kinds[KindCount][2] = {
        {0, az},      {w, az},      {0, w},      {w, w},       {0, 0},      {w, 0},        {ax, w},   {ax, 0},
        {0, az - e},  {w, az - e},  {ax - e, w}, {ax - e, 0},  {0, c},      {w, c},        {c, 0},    {t7, az},
        {t7, az - e}, {t7, w},      {t7, t7},    {w, t7},      {ax - e, t7}, {ax, t7},
    };
    const float down = p.corners[Corner::Down];
    // In the order of the codes: 0-3 top chords, 4-7 bottom chords, 8-11 end of the down arm,
    // 12-15 its inset frame, 16-19 end of the up arm, 20-23 mid-height. Corner lengths are
    // distances from the centre, hence the minus signs for down.
    const float levels[6] = {h, -h, -down, -(down - e), p.corners[Corner::Up], 0.0f};
    // Neither index is tested here; a node that did not come through the parser must keep to the
    // same ranges.
    return Vector3f(signX * kinds[node.kind][0], levels[node.code / 4], signZ * kinds[node.kind][1]);
}

// Must equal the tubes that AddJunctionPiece adds. Type 401 lists 12 members, and the six face
// braces make 18.
std::uint64_t CountJunctionTubes(const JunctionPiece& piece)
{
    return piece.members.size() + (HasFaceBraces(piece.type) ? FaceBraces().size() : 0);
}

void AddJunctionPiece(const TrussGeometry::Parameters& p, const JunctionPiece& piece, TrussGeometry::Sink& sink)
{
    // "0.0*0.4 -Z" takes the points above and below the middle of the north arm's end; their
    // midpoint is (0, 0, -north). A node paired with itself yields that node.
    for (const Point& point : piece.points)
        sink.AddAssemblyPoint(Midpoint(NodePosition(p, point.a), NodePosition(p, point.b)), point.direction);
    for (const Member& member : piece.members)
        AddNodeMember(p, member, sink);
    if (HasFaceBraces(piece.type))
    {
        for (const Member& member : FaceBraces())
            AddNodeMember(p, member, sink);
    }
}

bool IsAnglePiece(std::int32_t type)
{
    return type == 309 || type == 408;
}

namespace
{

bool IsBuildableAngle(float angle)
{
    // A NaN fails both comparisons and is refused. The limits bound the tangent used for the
    // mitre: at 1 degree it is tan(89.5), about 115.
    return angle >= 1.0f && angle <= 359.0f;
}

} // namespace

std::uint64_t CountAngleTubes(const TrussGeometry::Parameters& p)
{
    if (!IsBuildableAngle(p.circleAngle))
        return 0;
    // Type 309 has 6 chords, 3 hinge braces, 6 diagonals and 6 frame braces; type 408 has 8, 4, 6
    // and 8. Change these totals together with AddAnglePiece, as the tube limit and the count
    // depend on them.
    return p.type == 309 ? 21 : 26;
}

// Arm 1 runs along +x, and arm 2 is arm 1 turned by the angle from +x towards +z. The hinge lies
// around the origin in the plane that halves the angle. P holds the outer chord ends, Q the frame
// points just inside them and R the hinge points shared by both arms; P2 and Q2 are P and Q
// turned.
void AddAnglePiece(const TrussGeometry::Parameters& p, TrussGeometry::Sink& sink)
{
    const float alpha = p.circleAngle;
    if (!IsBuildableAngle(alpha))
        return;
    const bool four = p.type == 408;
    const int count = four ? 4 : 3;
    const float t = p.tubeDiameter;
    const float b = p.braceDiameter;
    const float w = p.sectionWidth / 2 - t / 2;
    const float h = p.sectionHeight / 2 - t / 2;
    const double degrees = std::numbers::pi / 180.0;
    // At 90 degrees this is tan(45) = 1, at 180 it is 0 and the arms form a straight line, and
    // above 180 it turns negative, which moves the hinge points to the other side.
    const float m = float(std::tan((180.0 - double(alpha)) / 2 * degrees));
    // How far the hinge points of the two sides lie apart along x. At 90 degrees with the default
    // sizes it is 0.29, so they are at x = -0.145 and 0.145.
    const float s = (p.sectionWidth - t) * m;
    // The arm is shortened so that its length is measured from the outside of the corner: at 90
    // degrees, 2.0 - 0.145 - 0.025 = 1.83, which is 2.0 less half the section.
    const float x1 = p.sectionLength - s / 2 - (t / 2) * m;
    const float e = t + b / 2;
    const float cosA = float(std::cos(double(alpha) * degrees));
    const float sinA = float(std::sin(double(alpha) * degrees));
    const auto turn = [&](const Vector3f& v) {
        return Vector3f(v.x * cosA - v.z * sinA, v.y, v.x * sinA + v.z * cosA);
    };

    Vector3f P[4], R[4];
    P[0] = Vector3f(x1, h, -w);
    P[1] = Vector3f(x1, h, w);
    R[0] = Vector3f(-s / 2, h, -w);
    R[1] = Vector3f(s / 2, h, w);
    if (four)
    {
        P[2] = Vector3f(x1, -h, w);
        P[3] = Vector3f(x1, -h, -w);
        R[2] = Vector3f(s / 2, -h, w);
        R[3] = Vector3f(-s / 2, -h, -w);
    }
    else
    {
        // The single lower chord runs in the middle plane, z = 0, so the mitre does not shift its
        // hinge point.
        P[2] = Vector3f(x1, -h, 0);
        R[2] = Vector3f(0, -h, 0);
    }
    Vector3f Q[4], P2[4], Q2[4];
    for (int i = 0; i < count; ++i)
    {
        Q[i] = P[i] - Vector3f(e, 0, 0);
        P2[i] = turn(P[i]);
        Q2[i] = turn(Q[i]);
    }

    sink.AddAssemblyPoint(Vector3f(x1, 0, 0), Vector3f(1, 0, 0));
    // The centre of arm 2's end, written out as the turned (x1, 0, 0), with a unit direction along
    // that arm.
    sink.AddAssemblyPoint(Vector3f(x1 * cosA, 0, x1 * sinA), Vector3f(cosA, 0, sinA));

    // Each arm takes half of the bend: 45 degrees for a right angle, 0 for a straight line.
    const float mitre = (180.0f - alpha) / 2;
    const auto chord = [&](const Vector3f& from, const Vector3f& to, float endCut) {
        sink.AddAssemblyLine(from, to);
        TrussGeometry::Tube tube;
        tube.start = from;
        tube.end = to;
        tube.diameter = t;
        // Chords are drawn from the outer end to the hinge, so the end that is left open with a
        // hidden rim is the one that meets the other arm.
        tube.noEndCap = true;
        tube.hideEndRim = true;
        tube.endCut = endCut;
        sink.AddTube(tube);
    };
    const auto brace = [&](const Vector3f& from, const Vector3f& to) {
        TrussGeometry::Tube tube;
        tube.start = from;
        tube.end = to;
        tube.diameter = b;
        tube.noStartCap = tube.noEndCap = true;
        tube.hideStartRim = tube.hideEndRim = true;
        sink.AddTube(tube);
    };

    for (int i = 0; i < count; ++i)
        chord(P[i], R[i], -mitre);
    // Arm 2 meets the hinge on the mirrored points.
    static constexpr int armTwo3[3] = {1, 0, 2};
    // Turning the arm swaps the sides: its chord from z = -w comes out on the inner side of the
    // corner, where R[1] is. So 0 pairs with 1 and 2 with 3, and the single lower chord of the
    // three-chord piece keeps its own point.
    static constexpr int armTwo4[4] = {1, 0, 3, 2};
    // The cut has the opposite sign to that of arm 1, because the arms are mirror images about the
    // hinge plane.
    for (int i = 0; i < count; ++i)
        chord(P2[i], R[four ? armTwo4[i] : armTwo3[i]], mitre);
    // The remainder closes the ring, joining the last hinge point to the first.
    for (int i = 0; i < count; ++i)
        brace(R[i], R[(i + 1) % count]);
    if (four)
    {
        // Three diagonals per arm, from its end frame to the hinge: one each on the top, the
        // bottom and the side that runs to R[0] and R[3]. The side running to R[1] and R[2] gets
        // none.
        brace(Q[3], R[0]);
        brace(Q2[2], R[0]);
        brace(Q[0], R[1]);
        brace(Q[3], R[2]);
        brace(Q2[1], R[1]);
        brace(Q2[2], R[2]);
    }
    else
    {
        // Here too each arm gets three diagonals, one on each of its faces.
        brace(Q[2], R[0]);
        brace(Q2[2], R[0]);
        brace(Q[0], R[1]);
        brace(Q2[1], R[1]);
        brace(Q[2], R[1]);
        brace(Q2[2], R[1]);
    }
    // The closed frames near the two outer ends. They use Q and Q2, not the chord ends, so the
    // braces stay inside the arm.
    for (int i = 0; i < count; ++i)
    {
        brace(Q[i], Q[(i + 1) % count]);
        brace(Q2[i], Q2[(i + 1) % count]);
    }
}

} // namespace Model::Base::TrussJunctions
