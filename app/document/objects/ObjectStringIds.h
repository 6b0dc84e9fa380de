#pragma once

// The ids of the texts that the panels and the material-list items of several object classes share. A text that
// one class alone shows keeps its id in that class, and each class numbers its property ids itself.
namespace ObjectStringIds {

// The panel's title and sections.
inline constexpr int kEditTitle = 1618; // "Edit %s"
inline constexpr int kAddTitle = 1619;  // "Add %s"
inline constexpr int kOptions = 1810;   // "Options"
inline constexpr int kAdvanced = 1816;  // "Advanced"

// Captions of panel rows.
inline constexpr int kWidth = 1650;       // "Width"
inline constexpr int kHeight = 1651;      // "Height"
inline constexpr int kEditPoints = 1652;  // "Edit points"
inline constexpr int kSharpness = 1653;   // "Corner sharpness"
inline constexpr int kLength = 1664;      // "Length"
inline constexpr int kElevation = 1669;   // "Elevation"
inline constexpr int kAngle = 1723;       // "Angle"
inline constexpr int kScaleEvenly = 1749; // "Scale evenly"
inline constexpr int kMaterial = 1773;    // "Material"
inline constexpr int kPicture = 1774;     // "Picture"
inline constexpr int kModel = 1776;       // "Model"
inline constexpr int kLevel = 1789;       // "Level"
inline constexpr int kClosed = 6011;      // "Closed"
inline constexpr int kSmoothRocks = 6068; // "Smoother rocks"
inline constexpr int kRockSize = 6069;    // "Rock size"

// Catalog categories of the choosers.
inline constexpr int kRockery = 6067; // "Rockery"

// The material list: categories and the measures after an item's name.
inline constexpr int kLandscaping = 1129;   // "Landscaping"
inline constexpr int kBuilding = 1130;      // "Building"
inline constexpr int kWaterFeatures = 1131; // "Water Features"
inline constexpr int kAreaItem = 6006;      // "Area"
inline constexpr int kLengthItem = 6007;    // "Length"
inline constexpr int kVolumeItem = 6070;    // "Volume"

} // namespace ObjectStringIds
