/*
 * Builds landscape texts by appending keys to a string. OutlineRecord joins a class's fixed keys
 * from the table in FormOf with the points CasePoints makes for a case, while ManyOfClass,
 * EveryClass and PlacedModels spread ordinary objects over a grid that PlaceOf lays out. Their
 * results are bare object records, which Landscape wraps into a whole file. Places, turns and
 * heights are computed from the object's or point's index alone, so the same arguments give the
 * same text.
 */
#include "testkit/HostileLandscapes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace HostileLandscapes {

namespace {

// The lot of the default settings: 2688 units a side; objects keep 100 units from its edges.
constexpr float kLotFrom = 100.0f;
// 2688 - 100. It belongs to the TerrainSize that Landscape writes, so the two have to change
// together.
constexpr float kLotTo = 2588.0f;
// Still finite as a float, whose largest value is about 3.4e38, but its square of 1e60 is not:
// lengths and areas worked out in float overflow to infinity.
constexpr double kFar = 1e30;

// Coordinates in the order a "P" line lists them. x and z span the ground; y is 0 in all the
// outlines made here.
struct Point
{
    double x;
    double y;
    double z;
};

// An outline class's record: the keys before its outline, whether it is closed, the value of each data channel at
// every point and each channel's "DataInfo" text.
struct OutlineForm
{
    const char* name;
    // The class's keys before the parent's handle, and those after it before the outline.
    const char* before;
    const char* head;
    bool closed;
    // One text for each channel, repeated unchanged at every point. The size becomes "NumData", so
    // dataInfo needs as many entries, in the same order.
    std::vector<const char*> values;
    std::vector<const char*> dataInfo;
};

// Looks the form up by the enum's value, so the rows must stand in the order of OutlineClass: Pond
// is 2 and forms[2] is the "Pond" row. A class added to the enum needs its row at the same place.
// The table is static, so the reference stays valid.
const OutlineForm& FormOf(OutlineClass kind)
{
    // The HeightGrid row carries little more than its name, since AppendHeightGrid writes that
    // record's keys, but it must stay to keep the rows after it at their indexes.
    static const OutlineForm forms[] = {
        {"Region",
         "",
         "GroundTexture=data\\region\\grass13.jpg\nGrassTexture=data\\region\\grass_shell.tga\nTopologyHeight=30."
         "000000\n"
         "TopologyTaper=20.000000\nRenderPriority=50331649\nUpdatePriority=50331649\nMaterialSize=36.000000\n",
         true,
         {},
         {}},
        {"Path",
         "",
         "GroundTexture=data\\region\\patio3.jpg\nGrassTexture=data\\region\\grass_shell.tga\nTopologyHeight=0.000000\n"
         "TopologyTaper=0.000000\nRenderPriority=50331649\nUpdatePriority=58720255\nMaterialSize=36.000000\n",
         false,
         {"36.000000"},
         {"12.000000,1200.000000,0"}},
        {"Pond",
         "RockTex=data\\rock\\rock30.jpg\nRockSize=12.000000\nRockSmooth=0\n",
         "GroundTexture=data\\region\\patio3.jpg\nGrassTexture=data\\region\\grass_shell.tga\nTopologyHeight=-36."
         "000000\nTopologyTaper=0.000000\n"
         "RenderPriority=50331649\nUpdatePriority=100663296\nMaterialSize=36.000000\n",
         true,
         {"1.000000"},
         {"0.000000,1.000000,1"}},
        {"Stream",
         "",
         "GroundTexture=data\\region\\patio3.jpg\nGrassTexture=data\\region\\grass_shell.tga\nTopologyHeight=0.000000\n"
         "TopologyTaper=0.000000\nRenderPriority=50331650\nUpdatePriority=58720255\nMaterialSize=36.000000\n",
         false,
         {"48.000000"},
         {"24.000000,120.000000,0"}},
        {"AreaGrader",
         "",
         "Amount=100.000000\nHeight=24.000000\nEdgeSmoothing=20.000000\nLevel=1\nUpdatePriority=50331649\n",
         true,
         {},
         {}},
        {"PathGrader",
         "",
         "UpdatePriority=50331650\n",
         false,
         {"120.000000", "10.000000"},
         {"12.000000,5952.000000,0", "-600.000000,600.000000,0"}},
        {"Slope", "", "", false, {"60.000000", "240.000000"}, {"0.000000,600.000000,0", "0.000000,5952.000000,0"}},
        {"Edging",
         "",
         "Upright=1\nLevel=0\nTexture=data\\retwall\\brick19.jpg\nUseCap=0\nCapTexture=\n",
         true,
         {"4.000000", "6.000000"},
         {"1.000000,60.000000,0", "1.000000,120.000000,0"}},
        {"RetWall",
         "",
         "Version=2\nTexture=data\\retwall\\brick19.jpg\nUseCap=1\nCapTexture=data\\retwall\\brick7.jpg\n"
         "ReverseCutDir=0\nAutoHeight=0\nCutHeight=0.000000\nCutRadius=960.000000\nUpdatePriority=50331649\nLevel=0\n"
         "CutTerrain=1\n",
         true,
         {"12.000000", "60.000000"},
         {"6.000000,120.000000,0", "1.000000,1200.000000,0"}},
        {"RockBorder", "", "RockTex=data\\rock\\rock30.jpg\nSize=18.000000\nSmooth=1\n", false, {}, {}},
        {"HeightGrid", "", "", false, {}, {}},
        {"Building",
         "",
         "RoofTexture=data\\building\\roof\\roof46.jpg\nWallTexture=data\\building\\wall\\wall1.jpg\n"
         "WallHeight=120.000000\nElevation=0.000000\nRoofPitch=45.000000\nTrimColor=4294955686\n",
         true,
         {"0.000000"},
         {"0.000000,1.000000,1"}},
        {"Hedge",
         "",
         "Texture=data\\hedge\\Hedge Cotoneaster.jpg\nLeafDensity=50.000000\nRoundness=25.000000\n",
         false,
         {"36.000000", "48.000000"},
         {"6.000000,96.000000,0", "6.000000,120.000000,0"}},
        {"Patio",
         "",
         "Texture=data\\region\\brick15.jpg\nElevation=0.000000\nHeight=2.000000\nMatSize=36.000000\n"
         "MatAngle=0.000000\n",
         true,
         {},
         {}},
        {"Fence",
         "",
         "Style=data\\deck_fence\\fence_style\\fence style4.sty\nTexture=data\\deck_fence\\wood1.jpg\n"
         "Elevation=0.000000\nStepped=1\nSwitchSides=0\n",
         false,
         {},
         {}},
        {"LotBoundary", "", "Color=4286595072\n", true, {}, {}},
        {"Dimension", "", "LineColor=4294967104\nElevation=48.000000\n", false, {}, {}},
    };
    return forms[static_cast<int>(kind)];
}

// One line group of the record ("Pos=%.6f,..."), at (x, z).
void AppendAt(std::string& out, const char* before, double x, double z, const char* after)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.6f,0.000000,%.6f\n", x, z);
    // The numbers follow at once, so before has to end with "Pos=". They also end their line, so
    // after starts with a new key.
    out += before;
    out += text;
    out += after;
}

// The record's first lines: the class, its own handle, the class's keys that come before the parent's handle, and
// the parent's handle (none).
void AppendHead(std::string& out, const char* name, int handle, const char* before = "")
{
    char text[160];
    std::snprintf(text, sizeof text, "[Class]=%s\nIndex=%d\nMagic=%d\n", name, handle, handle);
    out += text;
    out += before;
    // The parent's pair uses the same key names as the object's own pair, so only the order tells
    // them apart. That is why keys such as the pond's "RockTex" have to be put in between here and
    // cannot be added by the caller afterwards.
    out += "Index=-1\nMagic=0\n";
}

// The outline keys as the program writes them: "Closed", "NumData", "NumPoints" (claimed), each listed point with
// its channel values, then "DataInfo%d".
void AppendOutline(std::string& out, const OutlineForm& form, int claimed, const std::vector<Point>& points)
{
    char text[256];
    // claimed is written as given and not checked against points: the claim case writes
    // "NumPoints=65536" with no "P" line after it.
    std::snprintf(text, sizeof text, "Closed=%d\nNumData=%d\nNumPoints=%d\n", form.closed ? 1 : 0,
                  static_cast<int>(form.values.size()), claimed);
    out += text;
    for (size_t i = 0; i < points.size(); ++i) {
        // The last number is 1000 plus the index, so it differs from point to point even where the
        // places coincide: P0 ends in 1000, P65535 in 66535.
        std::snprintf(text, sizeof text, "P%d=%.6f,%.6f,%.6f,1.000000,%d\n", static_cast<int>(i), points[i].x,
                      points[i].y, points[i].z, static_cast<int>(1000 + i));
        out += text;
        // Channel values follow their own point and are not gathered at the end: a path grader
        // gives P0, then "D0,0=120.000000" and "D0,1=10.000000", then P1.
        for (size_t j = 0; j < form.values.size(); ++j) {
            std::snprintf(text, sizeof text, "D%d,%d=%s\n", static_cast<int>(i), static_cast<int>(j), form.values[j]);
            out += text;
        }
    }
    // Written even when no point is listed; the line then comes directly after "NumPoints".
    for (size_t j = 0; j < form.dataInfo.size(); ++j) {
        std::snprintf(text, sizeof text, "DataInfo%d=%s\n", static_cast<int>(j), form.dataInfo[j]);
        out += text;
    }
}

// A height grid at (x, z), width by length, with a lattice of side x side and the heights listed as its points
// under a claimed count.
void AppendHeightGrid(std::string& out, double x, double z, double width, double length, int side, int claimed,
                      const std::vector<double>& heights)
{
    // Nearly full in the FarOut case: 1e30 prints as 38 characters and occurs four times, which
    // makes 253 characters and the closing zero. A longer key or another number needs a larger
    // buffer, or snprintf cuts the text short.
    char text[256];
    // side and claimed are independent: the 3 x 3 grid of AppendObject claims its true 9 heights,
    // the 17 x 17 one of OutlineRecord has 289 nodes and claims 65536.
    std::snprintf(text, sizeof text,
                  "Pos=%.6f,0.000000,%.6f\nWidth=%.6f\nLength=%.6f\nAngle=0.250000\nUpdatePriority=50331649\n"
                  "NumU=%d\nNumV=%d\nNumPoints=%d\n",
                  x, z, width, length, side, side, claimed);
    out += text;
    for (size_t i = 0; i < heights.size(); ++i) {
        std::snprintf(text, sizeof text, "P%d=%.6f\n", static_cast<int>(i), heights[i]);
        out += text;
    }
}

// The points a case really lists, which may be fewer than its record claims. The result is empty
// for ClaimWithoutPoints.
std::vector<Point> CasePoints(OutlineCase outline)
{
    std::vector<Point> points;
    switch (outline) {
    case OutlineCase::ClaimWithoutPoints:
        break;
    case OutlineCase::Coincident:
        points.assign(kLongOutline, Point{1344.0, 0.0, 1344.0});
        break;
    case OutlineCase::Circle:
        for (int i = 0; i < kLongOutline; ++i) {
            // Dividing by the full count keeps the last point from repeating the first. Radius 900
            // around the lot's middle at 1344 stays within 444 to 2244, and neighbouring points
            // are only about 0.086 units apart.
            const double angle = 6.283185307179586 * i / kLongOutline;
            points.push_back(Point{1344.0 + 900.0 * std::cos(angle), 0.0, 1344.0 + 900.0 * std::sin(angle)});
        }
        break;
    case OutlineCase::FarOut:
        // The corners in order around a square with sides of 2e30.
        points = {{-kFar, 0.0, -kFar}, {kFar, 0.0, -kFar}, {kFar, 0.0, kFar}, {-kFar, 0.0, kFar}};
        break;
    case OutlineCase::Scattered:
        // A fixed sequence (a multiplicative hash of the index), the same on every run.
        for (int i = 0; i < kLongOutline; ++i) {
            // The product wraps at 32 bits, which unsigned arithmetic defines. As the factor is
            // odd, the low 16 bits take each of their 65536 values once, so no two points share
            // the same u. For i = 0 the hash is 0x9E3779B1, u is about 0.475 and v about 0.774,
            // which puts the point near (1282.7, 2025.8).
            const uint32_t hash = static_cast<uint32_t>(i + 1) * 2654435761u;
            const double u = static_cast<double>(hash & 0xFFFFu) / 65536.0;
            // Mixing some low bits into the high half keeps the value within 16 bits, so v stays
            // below 1 and the point inside the lot.
            const double v = static_cast<double>((hash >> 16) ^ (hash & 0x5A5Au)) / 65536.0;
            points.push_back(Point{kLotFrom + u * (kLotTo - kLotFrom), 0.0, kLotFrom + v * (kLotTo - kLotFrom)});
        }
        break;
    }
    return points;
}

// Where the i-th of count objects stands: a grid over the lot, each cell's place moved by a fixed jitter. Answers the
// grid's step.
double PlaceOf(int i, int count, double& x, double& z)
{
    // The smallest square grid that holds count cells: 100 objects give 10 a side and a step of
    // 248.8, 5 objects give 3 a side with cells left empty. The lower bound of 1 avoids a division
    // by zero for a count of 0.
    const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
    const double step = (kLotTo - kLotFrom) / side;
    // A small fixed sequence (a multiplicative hash of i) for the jitter, the same on every run.
    const uint32_t hash = static_cast<uint32_t>(i) * 2654435761u;
    // Both jitters run from -0.5 to just under 0.5. Times 0.4 they move an object at most 0.2 of a
    // step from its cell's middle, so centres next to each other in a row stay at least about 0.6
    // of a step apart. Object 0 has hash 0 and stands at 0.3 of the first cell.
    const double jx = static_cast<double>(hash & 0xFFFFu) / 65536.0 - 0.5;
    const double jz = static_cast<double>(hash >> 16) / 65536.0 - 0.5;
    x = kLotFrom + (i % side + 0.5 + 0.4 * jx) * step;
    // The integer division gives the row, as the remainder above gives the column.
    z = kLotFrom + (i / side + 0.5 + 0.4 * jz) * step;
    return step;
}

// A placed model's keys after the parent's handle.
void AppendPlaced(std::string& out, const char* model, double x, double z, const char* size, double turn, bool align)
{
    // size is a ready "x,y,z" text that goes in unchanged; turn becomes the middle one of the
    // three angles.
    char text[512];
    std::snprintf(text, sizeof text,
                  "Path=%s\nElevation=0.000000\nPos=%.6f,0.000000,%.6f\nSize=%s\nAngles=0.000000,%.6f,0.000000\n"
                  "AlignToTerrain=%d\nAspect=1\n",
                  model, x, z, size, turn, align ? 1 : 0);
    out += text;
}

// Finds the class by its record name, or gives null, which AppendObject takes as "not an outline
// class".
const OutlineClass* OutlineClassNamed(const std::string& name)
{
    // The loop variable has to be a reference: its address is returned and must point into the
    // static list, not at a copy that ends with the loop.
    for (const OutlineClass& kind : AllOutlineClasses())
        if (name == ClassName(kind))
            return &kind;
    return nullptr;
}

// The i-th of count objects of the class, at its place on the lot: each some 40 units across, or less where many
// share the lot, so that neighbours meet but do not pile up (a dense landscape has small objects); outlines of 4
// points.
void AppendObject(std::string& out, const std::string& className, int i, int count)
{
    double x = 0.0, z = 0.0;
    const double step = PlaceOf(i, count, x, z);
    // The 20 holds up to 49 cells a side, which is 2401 objects; with 10000 the step is 24.88 and
    // half is 9.952. It sizes outlines, height grids, overlays and height maps, while placed
    // models and pictures carry sizes of their own.
    const double half = std::min(20.0, 0.4 * step);
    const OutlineClass* outline = OutlineClassNamed(className);
    // Rock and Plant, like some outline classes, have a key that belongs ahead of the parent's
    // handle, so it has to be known before AppendHead runs.
    const char* before = outline                ? FormOf(*outline).before
                         : className == "Rock"  ? "RockTex=data\\rock\\rock31.jpg\n"
                         : className == "Plant" ? "StartingAge=84.000000\n"
                                                : "";
    AppendHead(out, className.c_str(), 10 + i, before);
    // 37 and 360 have no common factor, so the turns go through all 360 whole values before one
    // repeats.
    const double turn = static_cast<double>((i * 37) % 360);
    char sides[96];
    std::snprintf(sides, sizeof sides, "Width=%.6f\nLength=%.6f\n", 2.0 * half, 1.5 * half);
    // Tested ahead of the other outline classes because its control points are plain heights. The
    // fifth of the nine is the middle of the lattice, so the grid is flat with one bump of 12.
    if (outline && *outline == OutlineClass::HeightGrid) {
        AppendHeightGrid(out, x, z, 2.0 * half, 1.5 * half, 3, 9, {0.0, 0.0, 0.0, 0.0, 12.0, 0.0, 0.0, 0.0, 0.0});
    } else if (outline) {
        const OutlineForm& form = FormOf(*outline);
        out += form.head;
        const double h = half;
        // Closed outlines get a square around the place. Open ones get a zigzag instead: around
        // (1000, 1000) with half 20 it runs (980, 990), (995, 1010), (1005, 990), (1020, 1010).
        std::vector<Point> points = {{x - h, 0, z - h}, {x + h, 0, z - h}, {x + h, 0, z + h}, {x - h, 0, z + h}};
        if (!form.closed)
            points = {
                {x - h, 0, z - h / 2}, {x - h / 4, 0, z + h / 2}, {x + h / 4, 0, z - h / 2}, {x + h, 0, z + h / 2}};
        AppendOutline(out, form, 4, points);
    } else if (className == "Accessory") {
        AppendPlaced(out, "data\\accessory\\bench1.ism", x, z, "28.000000,17.284651,10.793023", turn, i % 3 == 0);
    } else if (className == "Column") {
        AppendPlaced(out, "data\\column\\column6.ism", x, z, "9.000000,55.000000,9.000000", turn, false);
    } else if (className == "Light") {
        AppendPlaced(out, "data\\light\\Garden Light1.ism", x, z, "11.000000,49.000000,11.000000", turn, false);
        out += "Color=16769216\n";
    } else if (className == "Rock") {
        AppendPlaced(out, "data\\rock\\model\\rock2.ism", x, z, "32.200878,15.821173,26.143837", turn, i % 3 == 0);
    } else if (className == "Plant") {
        AppendPlaced(out, "data\\plant\\Hosta.ism", x, z, "28.000000,24.000000,28.000000", turn, false);
    } else if (className == "Picture") {
        AppendAt(out, "Texture=data\\picture\\tree43.tga\nPos=", x, z,
                 "Width=30.000000\nHeight=60.000000\nAngle=0.500000\nElevation=0.000000\nAspect=1\nFacing=0\n"
                 "Tilt=0.000000\n");
    } else if (className == "Overlay") {
        AppendAt(out, "Pos=", x, z, "Texture=data\\overlay\\compass.tga\nRenderPriority=50331649\n");
        out += sides;
        out += "Angle=0.500000\nAspect=1\nPersp=0\nLiveview=1\n";
    } else if (className == "HeightMap") {
        AppendAt(out, "Texture=data\\heightmap\\sample1.bmp\nPos=", x, z, sides);
        out += "Angle=1.000000\nTopologyHeight=12.000000\nUpdatePriority=50331650\n";
    } else {
        // Reached after the record's head has been appended, so out is left with an unfinished
        // record; ManyOfClass and EveryClass build in a local string, which the exception
        // discards. Outline classes outside ManyObjectClasses, such as "Fence", do not come here,
        // as the branches above handle them.
        throw std::invalid_argument("no landscape of many objects of class " + className);
    }
}

} // namespace

// OutlineClassNamed searches this list and returns pointers into it, so a class left out here
// cannot be found by name.
const std::vector<OutlineClass>& AllOutlineClasses()
{
    static const std::vector<OutlineClass> classes = {
        OutlineClass::Region,     OutlineClass::Path,       OutlineClass::Pond,       OutlineClass::Stream,
        OutlineClass::AreaGrader, OutlineClass::PathGrader, OutlineClass::Slope,      OutlineClass::Edging,
        OutlineClass::RetWall,    OutlineClass::RockBorder, OutlineClass::HeightGrid, OutlineClass::Building,
        OutlineClass::Hedge,      OutlineClass::Patio,      OutlineClass::Fence,      OutlineClass::LotBoundary,
        OutlineClass::Dimension};
    return classes;
}

// Scattered is left out on purpose: whoever wants it has to name it.
const std::vector<OutlineCase>& AllOutlineCases()
{
    static const std::vector<OutlineCase> cases = {OutlineCase::ClaimWithoutPoints, OutlineCase::Coincident,
                                                   OutlineCase::Circle, OutlineCase::FarOut};
    return cases;
}

const char* ClassName(OutlineClass kind)
{
    return FormOf(kind).name;
}

const char* CaseName(OutlineCase outline)
{
    switch (outline) {
    case OutlineCase::ClaimWithoutPoints:
        return "claim";
    case OutlineCase::Coincident:
        return "coincident";
    case OutlineCase::Circle:
        return "circle";
    case OutlineCase::FarOut:
        return "far";
    case OutlineCase::Scattered:
        return "scattered";
    }
    // For a value outside the enum. The switch has no default, so that compilers can warn when a
    // new case lacks its name.
    return "";
}

// Counts by building the list, so the number agrees with the points OutlineRecord writes.
int ListedPoints(OutlineCase outline)
{
    return static_cast<int>(CasePoints(outline).size());
}

std::string OutlineRecord(OutlineClass kind, OutlineCase outline, int handle)
{
    const OutlineForm& form = FormOf(kind);
    std::string out;
    AppendHead(out, form.name, handle, form.before);
    const std::vector<Point> points = CasePoints(outline);
    if (kind == OutlineClass::HeightGrid) {
        std::vector<double> heights;
        // One height for each point of the case: FarOut alternates 1e30 and -1e30, Circle turns x
        // into heights from -900 to 900, and the others are flat.
        for (size_t i = 0; i < points.size(); ++i)
            heights.push_back(outline == OutlineCase::FarOut
                                  ? (i % 2 ? -kFar : kFar)
                                  : (outline == OutlineCase::Circle ? points[i].x - 1344.0 : 0.0));
        const bool far = outline == OutlineCase::FarOut;
        // The claim stays at 65536 even for FarOut, which lists only four heights.
        AppendHeightGrid(out, far ? kFar : 900.0, far ? kFar : 800.0, far ? kFar : 600.0, far ? kFar : 420.0, 17,
                         kLongOutline, heights);
        return out;
    }
    out += form.head;
    // FarOut claims just the four points it lists. The other cases claim 65536, which
    // ClaimWithoutPoints alone does not back with points.
    AppendOutline(out, form, outline == OutlineCase::FarOut ? 4 : kLongOutline, points);
    return out;
}

// The records go between the terrain and the sky, inside the object block. They must end with a
// line end, or the sky's "[Class]" would run on in their last line, and their handles should avoid
// 4 and 2, which the terrain and the sky use.
std::string Landscape(const std::string& records)
{
    std::string out = "FileVersion=202\n[Settings]=0\nTerrainSize=2688.000000\nTerrainRes=6.000000\n"
                      "[SceneObjects]=0\n[Class]=Terrain\nIndex=4\nMagic=4\nIndex=-1\nMagic=0\n"
                      "Texture=data\\terrain\\terrain5.jpg\n";
    // The 256 covers the closing text, so a large landscape is not copied again by the appends
    // below.
    out.reserve(out.size() + records.size() + 256);
    out += records;
    out += "[Class]=Skybox\nIndex=2\nMagic=2\nIndex=-1\nMagic=0\nFilterCount=0\n[DefaultProps]=0\nVersion=272\n"
           "ViewSetting=0\n[PriceList]=Category\tItem\tDescription\tPrice\n";
    return out;
}

// Each name must be one that AppendObject can write, or it throws. The order is the one in which
// EveryClass takes its turns.
const std::vector<std::string>& ManyObjectClasses()
{
    static const std::vector<std::string> classes = {"Accessory", "Column",  "Picture",   "Light",      "Rock",
                                                     "Plant",     "Overlay", "HeightMap", "HeightGrid", "Region",
                                                     "Path",      "Pond",    "Stream",    "AreaGrader", "PathGrader",
                                                     "Slope",     "Edging",  "RetWall",   "RockBorder"};
    return classes;
}

std::string ManyOfClass(const std::string& className, int count)
{
    std::string out;
    // A guess of 400 characters an object that saves regrowth; longer records still fit. count
    // must not be negative, since the cast would turn it into a huge size that reserve refuses
    // with an exception.
    out.reserve(static_cast<size_t>(count) * 400);
    for (int i = 0; i < count; ++i)
        AppendObject(out, className, i, count);
    return out;
}

// Object i takes class i modulo 19, so a count below 19 leaves some classes out. The index runs on
// across the classes, which keeps the handles distinct and puts the objects on one shared grid.
std::string EveryClass(int count)
{
    const std::vector<std::string>& classes = ManyObjectClasses();
    std::string out;
    out.reserve(static_cast<size_t>(count) * 400);
    for (int i = 0; i < count; ++i)
        AppendObject(out, classes[static_cast<size_t>(i) % classes.size()], i, count);
    return out;
}

std::string PlacedModels(int count)
{
    // Each model's path with the "Size" text that goes with it.
    static const char* const models[][2] = {
        {"data\\accessory\\bench1.ism", "28.000000,17.284651,10.793023"},
        {"data\\accessory\\birdbath1.ism", "20.000000,30.000000,20.000000"},
        {"data\\accessory\\planter1.ism", "30.000000,20.000000,15.000000"},
        {"data\\accessory\\sundial1.ism", "15.000000,30.000000,15.000000"},
        {"data\\accessory\\bridge1.ism", "20.500000,29.143339,62.535458"},
        {"data\\accessory\\arbour1.ism", "40.000000,60.000000,30.000000"},
    };
    std::string out;
    out.reserve(static_cast<size_t>(count) * 300);
    for (int i = 0; i < count; ++i) {
        double x = 0.0, z = 0.0;
        PlaceOf(i, count, x, z);
        const double turn = static_cast<double>((i * 37) % 360);
        // Even indexes are lights. Odd ones step through the table by i / 2: 1 takes the bench, 3
        // the birdbath, 11 the arbour, and 13 the bench again.
        if (i % 2 == 0) {
            AppendHead(out, "Light", 10 + i);
            AppendPlaced(out, "data\\light\\Garden Light1.ism", x, z, "11.000000,49.000000,11.000000", turn,
                         i % 3 == 0);
            out += "Color=16769216\n";
        } else {
            const auto& model = models[(i / 2) % std::size(models)];
            AppendHead(out, "Accessory", 10 + i);
            // Aligning every third index meets the odd ones at 3, 9, 15 and so on, which fall on
            // the birdbath and the bridge in turn; the other accessories are never aligned.
            AppendPlaced(out, model[0], x, z, model[1], turn, i % 3 == 0);
        }
    }
    return out;
}

} // namespace HostileLandscapes
