#pragma once

// How a test looks at a class's private state: the class befriends TestSeam and the
// tests specialise it (tests/harness/Seams.h, tests/harness/PrintSeam.h). The program
// specialises nothing, so the class's interface carries no member that exists only for
// tests. A specialisation may derive from the class to run its private steps, or reach a
// private replacement point (a platform call a test answers instead).
template <typename T>
struct TestSeam;
