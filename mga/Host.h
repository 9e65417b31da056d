#pragma once

namespace ozv {

// What the engine needs from the host of a run, and all it needs: one random number at a
// time, and the fitness of a batch of designs. The engine calls these on the thread that runs
// it and nowhere else.
//
// A host that cannot go on throws whatever it likes. The engine never catches: the exception
// passes through it untouched, every frame on the way out releasing what it holds, and reaches
// whoever started the run. The failures that the engine raises itself are its own types
// (RunFailure, and the standard library's out-of-memory errors).
class Host {
public:
    // One random number. The engine relies on [0, 1) where it turns the number into an index
    // and checks that; elsewhere it only compares the number with a rate.
    virtual double randomNumber() = 0;

    // The fitness of count designs, larger being better. designBuffer holds count designs of
    // the run's variableCount doubles each, one after another; fitnessBuffer[i] receives the
    // fitness of design i, for every i < count.
    virtual void evaluateGeneration(const double* designBuffer, double* fitnessBuffer, int count) = 0;

protected:
    Host() = default;
    Host(const Host&) = default;
    Host& operator=(const Host&) = default;
    ~Host() = default;  // a host is never destroyed through this interface
};

}  // namespace ozv
