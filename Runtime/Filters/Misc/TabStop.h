#pragma once

// The next tab stop after x for tabs every tabWidth units: tabWidth x (n + 1),
// n the largest whole number not above x / tabWidth (the quotient truncated
// toward zero after 0.99999994 is taken off a negative one, in double so that
// a whole negative quotient keeps its value). The truncation is done in
// floating point, so a quotient beyond the int range keeps its
// value, and one that is not finite (a tab width of 0) counts as n = 0: the
// stop is then tabWidth, which is 0 for a tab width of 0. Shared by both text
// generators.
float NextTabStop(float x, float tabWidth);
