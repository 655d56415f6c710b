#pragma once

// The "notes" form of an audio clip: a sequence of tones and rests at one
// rate, written as one mono 16-bit PCM WAV.
//
//   "notes": { "rate": 22050, "fade": 0.004,
//              "sequence": [ { "frequency": 523.25, "seconds": 0.08, "amplitude": 0.4 },
//                            { "rest": 0.04 }, ... ] }
//
// "rate" is whole frames a second (the tone form's range); "fade" (optional,
// seconds, 0 to 1, default kDefaultNoteFade) is how long each tone ramps in
// from silence and out to it again, so that joins between notes do not
// click; a tone shorter than two fades ramps over half its length. Every
// tone starts at phase 0. A tone's frequency lies above 0 and below half the
// rate, its amplitude from 0 to 1; every element lasts at least one frame and
// the whole sequence at most the tone form's length.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

// One element of a sequence: a tone, or a rest when frequency is 0.
struct NoteDescription
{
    double frequency = 0.0;
    double seconds = 0.0;
    double amplitude = 0.0;
};

struct NoteSequenceDescription
{
    static constexpr double kDefaultNoteFade = 0.004;

    bool present = false;
    int rate = 0;
    double fade = kDefaultNoteFade;
    std::vector<NoteDescription> notes;
};

// Reads and checks the form's JSON value; throws DataError naming where
// (the form's place, e.g. "objects[2].notes") and the element at fault.
NoteSequenceDescription ReadNoteSequence(const nlohmann::json& value, const std::string& where);

// The WAV file of a checked sequence: element k covers the frames from
// round(start × rate) to round(end × rate) of its time span, so the clip
// has round(total seconds × rate) frames whatever the element lengths.
std::vector<UInt8> MakeNoteSequenceWAV(const NoteSequenceDescription& sequence);
