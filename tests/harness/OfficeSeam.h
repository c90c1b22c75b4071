#pragma once

// The tests' hold on the embedded back office (see TestSeam.h): a slow or distant back
// office without a network.
#include "EmbeddedBackOffice.h"
#include "TestSeam.h"

template <>
struct TestSeam<EmbeddedBackOffice>
{
    // Every answer from now on comes msecs late (0: at once).
    static void setAnswerDelay(EmbeddedBackOffice &office, int msecs) { office.setAnswerDelay(msecs); }
};
