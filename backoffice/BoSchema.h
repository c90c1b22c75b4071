#pragma once

#include "BoDatabase.h"

namespace bo {

inline constexpr int SchemaVersion = 1;

// Creates the tables that are missing (inside the caller's transaction).
void createSchema(Connection &db);

// Fills a fresh database with the demo stores of the compiled-in seed, once: the meta row
// "seeded_at" marks it done. Returns false when the seed could not be read.
bool seedDemoStores(Connection &db);

} // namespace bo
