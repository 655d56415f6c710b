/*
 * Turns a JSON list of tones and rests into the samples of a mono WAV. Reading checks each element
 * against the sequence's rate and the running length against the limit; rendering checks nothing,
 * so it must get a sequence that came through ReadNoteSequence. Both add up the elements' seconds
 * in the same order, and a note whose frequency is still 0 passes from one to the other as a rest.
 */
#include "tools/DataBuilder/NoteSequence.h"

#include "tools/DataBuilder/DataDescription.h"
#include "tools/DataBuilder/DataError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace
{
using nlohmann::json;

// The longest fade, in seconds.
const double kMaximumNoteFade = 1.0;

// Stream formatting drops trailing zeros: 1.0 reads "1" in a message, where std::to_string would
// give "1.000000".
std::string SecondsText(double seconds)
{
    std::ostringstream text;
    text << seconds;
    return text.str();
}

// One element of "sequence": a tone or a rest, each at least one frame long.
NoteDescription ReadNote(const json& element, int rate, const std::string& where)
{
    if (!element.is_object())
        throw DataError(where, "expected a tone { \"frequency\", \"seconds\", \"amplitude\" } or a rest { \"rest\" }.");
    NoteDescription note;
    std::string lengthWhere;
    // "rest" alone decides the kind: an element that has it is checked against the rest's keys,
    // and its frequency stays 0.
    if (element.contains("rest"))
    {
        CheckDescriptionKeys(element, {"rest"}, where);
        note.seconds =
            TakeDescribedNumber(element, "rest", {0.0, kMaximumDescribedSoundSeconds, false, true}, "a rest", where);
        lengthWhere = where + ".rest";
    }
    else
    {
        CheckDescriptionKeys(element, {"frequency", "seconds", "amplitude"}, where);
        // 0 is excluded because it marks a rest; at a rate of 22050 the frequency must stay below
        // 11025.
        note.frequency = TakeDescribedNumber(element, "frequency", {0.0, rate / 2.0, false, false}, "a tone", where);
        note.seconds =
            TakeDescribedNumber(element, "seconds", {0.0, kMaximumDescribedSoundSeconds, false, true}, "a tone", where);
        note.amplitude = TakeDescribedNumber(element, "amplitude", {0.0, 1.0, true, true}, "a tone", where);
        lengthWhere = where + ".seconds";
    }
    if (note.seconds * rate < 1.0)
        throw DataError(lengthWhere, "lasts less than one frame at " + std::to_string(rate) + " frames a second.");
    return note;
}
} // namespace

NoteSequenceDescription ReadNoteSequence(const json& value, const std::string& where)
{
    if (!value.is_object())
        throw DataError(where, "expected an object.");
    CheckDescriptionKeys(value, {"rate", "fade", "sequence"}, where);
    NoteSequenceDescription sequence;
    sequence.present = true;
    // Must come before the elements: ReadNote needs the rate for the frequency limit and the
    // one-frame minimum.
    sequence.rate = TakeDescribedSampleRate(value, where);
    if (value.contains("fade"))
        sequence.fade = TakeDescribedNumber(value, "fade", {0.0, kMaximumNoteFade, true, true}, "notes", where);
    if (!value.contains("sequence"))
        throw DataError(where, "notes need their \"sequence\".");
    const std::string sequenceWhere = where + ".sequence";
    const json& elements = value.at("sequence");
    if (!elements.is_array() || elements.empty())
        throw DataError(sequenceWhere, "expected a non-empty array of tones and rests.");
    double total = 0.0;
    for (std::size_t index = 0; index < elements.size(); ++index)
    {
        sequence.notes.push_back(
            ReadNote(elements[index], sequence.rate, sequenceWhere + "[" + std::to_string(index) + "]"));
        total += sequence.notes.back().seconds;
        // Checked after every element, so that the message can name the one that crosses the
        // limit.
        if (total > kMaximumDescribedSoundSeconds)
            throw DataError(sequenceWhere, "the sequence lasts more than " +
                                               SecondsText(kMaximumDescribedSoundSeconds) + " seconds by its element " +
                                               std::to_string(index) + ".");
    }
    return sequence;
}

std::vector<UInt8> MakeNoteSequenceWAV(const NoteSequenceDescription& sequence)
{
    const double rate = sequence.rate;
    std::vector<SInt16> samples;
    double start = 0.0;
    for (const NoteDescription& note : sequence.notes)
    {
        const double end = start + note.seconds;
        // Rounding the running bounds, not each length, keeps errors from adding up: three notes
        // of 1.4 frames end at 1.4, 2.8 and 4.2, which gives 1, 2 and 1 frames, 4 in all, where
        // rounding each alone would give 3.
        const long long first = std::llround(start * rate);
        const long long frames = std::llround(end * rate) - first;
        start = end;
        if (note.frequency == 0.0)
        {
            samples.insert(samples.end(), std::size_t(frames), SInt16(0));
            continue;
        }
        // A linear ramp from 0 at the tone's first frame and to 0 at its last.
        const double fadeFrames = std::min(sequence.fade * rate, (frames - 1) / 2.0);
        for (long long frame = 0; frame < frames; ++frame)
        {
            // Five frames with a long fade have fadeFrames 2 and gains 0, 0.5, 1, 0.5, 0. A
            // one-frame tone has fadeFrames 0 and must skip the division.
            double gain = 1.0;
            if (fadeFrames > 0.0)
                gain = std::min({1.0, frame / fadeFrames, (frames - 1 - frame) / fadeFrames});
            const double sample = note.amplitude * gain * std::sin(2.0 * M_PI * note.frequency * frame / rate);
            samples.push_back(SInt16(std::lround(sample * 32767.0)));
        }
    }
    return MakeMonoWAV(sequence.rate, samples);
}
