// Fuzzes the ".isa" animation reader: a clip is read from the input through
// a memory stream; whatever it accepts is written again (it must read back)
// and played on a model whose nodes carry the clip's track names, with a
// second clip faded in.

#include "core/base/FrameClock.h"
#include "core/io/ByteSink.h"
#include "core/io/MemoryDataStream.h"
#include "engine/model/AnimationClip.h"
#include "engine/model/AnimationPlayer.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    MemoryDataStream stream;
    if (!stream.SetData(data, static_cast<uint32_t>(size)))
        return 0;
    AnimationClip clip("fuzz.isa");
    if (!clip.Read(stream))
        return 0;

    ByteSink sink;
    if (!clip.Write(sink))
        std::abort();
    MemoryDataStream written;
    written.SetData(sink.bytes.data(), static_cast<uint32_t>(sink.bytes.size()));
    AnimationClip again("again.isa");
    if (!again.Read(written) || again.tracks.size() != clip.tracks.size())
        std::abort();

    // A model with a node for every track (one node for repeated names).
    Model model("animated");
    model.MakeEmpty();
    for (const AnimationTrack& track : clip.tracks) {
        if (!model.root->FindNode(track.name))
            model.root->AddChild(new ModelNode(track.name, &model));
    }
    {
        AnimationPlayer player(model);
        FrameClock::SetRunningTime(0.0f);
        player.Play(clip, size % 2 == 0, 0.0f);
        for (float t : {0.1f, 0.7f, 1.5f, 1000.0f}) {
            FrameClock::SetRunningTime(t);
            player.Update();
            if (t == 0.7f)
                player.Play(again, true, 0.5f);
        }
        player.GetTimeLeft();
        for (int i = 0; i < model.root->children.GetCount(); ++i) {
            const Matrix& m = model.root->children[i]->matrix;
            (void)std::isfinite(m._41);
        }
    }
    FrameClock::SetRunningTime(0.0f);
    return 0;
}
