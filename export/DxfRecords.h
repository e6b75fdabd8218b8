#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Records the DXF writer collects before it writes a drawing.

struct DxfPoint
{
    double x = 0.0, y = 0.0, z = 0.0;
    int32_t layer = -1;
    double size = -1.0; // bar diameter or width; -1 when none
    double depth = 0.0; // depth below the surface shown by the circle label
    std::string text;
    bool rectangular = false;
    int32_t colour = -1;  // true colour 0x00RRGGBB; -1 when none
    double height = -1.0; // height of a rectangular bar; -1 when none

    DxfPoint() = default;
    DxfPoint(double px, double py, double pz) : x(px), y(py), z(pz) {}
    // The colour text is read as a base-16 number; empty means no colour.
    static int32_t ParseColour(const std::string &colourText);
};

struct DxfTextItem
{
    double x = 0.0, y = 0.0, z = 0.0;
    int32_t layer = -1;
    std::string firstText;
    std::string secondText;
};

struct DxfQuad
{
    std::vector<DxfPoint> corners; // stored order: the caller's 0, 1, 3, 2
    int32_t layer = -1;
    std::string text;
    int32_t colour = -1;
};

struct DxfPolyline
{
    std::vector<DxfPoint> points;
    int32_t layer = -1;
    std::string text;
    bool squareTube = false;
    int32_t colour = -1;
};

struct DxfLayer
{
    std::string name;
    int32_t colour = 132;
};

struct DxfBounds
{
    DxfPoint min;
    DxfPoint max;
};

// One text that certain writers join with "_" to a layer name.
struct DxfLayerAffix
{
    std::string text;
    bool behind = false; // behind the name when set, in front of it otherwise
};

// An image placed by its four corners in drawing units.
struct DxfRasterPlacement
{
    DxfPoint corners[4];
    double pixelWidth = 0.0;
    double pixelHeight = 0.0;
};

struct DxfAttachedImage : DxfRasterPlacement
{
    std::string fileName; // empty: no image
    std::vector<char> bytes;
};

struct DxfLinkedImage : DxfRasterPlacement
{
    std::string sourcePath;
};
