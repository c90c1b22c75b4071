#pragma once

// How a test looks at a window's private state: the class befriends TestSeam and the
// tests specialise it (tests/harness/Seams.h). The program specialises nothing, so the
// class's interface carries no member that exists only for tests.
template <typename T>
struct TestSeam;
