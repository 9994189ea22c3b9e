// The play world's random draws.
#pragma once

// The platform generator's next value (0 to RAND_MAX), drawn after
// reseeding the generator with the processor clock times its next value.
// So the sequence follows the processor time at which the draws are made.
int random_draw();

// An integer from 1 to n (n at least 1; anything less counts as 1), from
// one random_draw.
int random_int(int n);
