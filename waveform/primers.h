#pragma once

// First-use costs paid two seconds after start-up instead of at the first
// real open of a track.

// 1000 zero samples drawn on a 100 x 100 surface, discarded.
void prime_renderer();

// One second of 22050 Hz mono 16-bit silence written with libsndfile into a
// uniquely named .wav in the temporary folder, decoded, discarded, removed.
void prime_decoder();
