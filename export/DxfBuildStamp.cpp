/*
 * Returns __DATE__ and __TIME__, fixed when this file is built.
 */
#include "export/DxfBuildStamp.h"

std::string DxfBuildDate()
{
    return __DATE__;
}
std::string DxfBuildTime()
{
    return __TIME__;
}
