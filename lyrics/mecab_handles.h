#pragma once

#include <mecab.h>

#include <memory>

// Owners of MeCab's C handles, so that no path through the analyser frees
// one by hand or forgets to. A model may be shared by threads; a tagger and
// a lattice belong to the one thread that uses them.

struct MecabModelRelease {
    void operator()(mecab_model_t* model) const { mecab_model_destroy(model); }
};
struct MecabTaggerRelease {
    void operator()(mecab_t* tagger) const { mecab_destroy(tagger); }
};
struct MecabLatticeRelease {
    void operator()(mecab_lattice_t* lattice) const { mecab_lattice_destroy(lattice); }
};

using MecabModel = std::unique_ptr<mecab_model_t, MecabModelRelease>;
using MecabTagger = std::unique_ptr<mecab_t, MecabTaggerRelease>;
using MecabLattice = std::unique_ptr<mecab_lattice_t, MecabLatticeRelease>;
