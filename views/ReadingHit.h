#pragma once

struct TCorrosionReading;

// Which reading a map draws at a point, or where it draws a reading.
struct TReadingHit
{
    int x = 0;
    int y = 0;
    int position = -1;
    int line = -1;
    int found = 0;
    TCorrosionReading *reading = nullptr;
};
