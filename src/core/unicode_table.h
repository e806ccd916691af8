// The generated Unicode simple lower-case table (see cmake/gen_lower_table.cmake).
#pragma once

struct lowerPair {
    unsigned from;
    unsigned to;
};

extern const lowerPair lowerTable[];
extern const unsigned lowerTableSize;
