#include "ProgramHooks.h"

ProgramHooks &ProgramHooks::instance()
{
    static ProgramHooks hooks;
    return hooks;
}
