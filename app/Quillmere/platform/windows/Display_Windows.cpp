/*
 * Answers true unconditionally; nothing about the display is queried here.
 */
#include "Display.h"

bool DisplayTakesInput()
{
    return true;
}
