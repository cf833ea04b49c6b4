#pragma once

#include "ChunkDetails.h"
#include "InspectionTypes.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// One chunk met on the walk, with everything the walk tells of it.
struct WalkedChunk {
    ChunkHeader header;
    // The data chunk after the format chunk: where its samples lie.
    const DataChunk* data = nullptr;
    // What the body says, for the chunks people read, when the listener
    // wants details and the body says something.
    const ChunkDetails* details = nullptr;
};

// What a listener answers to each chunk: whether the walk goes on.
enum class Walking { GoOn, Stop };

// Told what the walk meets, in file order. Every event has an empty default,
// so a listener takes only what it needs. The walk keeps nothing per chunk:
// a listener that wants a list keeps it.
class WalkListener {
public:
    virtual ~WalkListener() = default;
    // The path as given, before anything is read.
    virtual void OnPath(const std::string& path) { (void)path; }
    // The file passed the size gate: it will be opened and read.
    virtual void OnFile(const FileFacts& facts) { (void)facts; }
    // The file's first tag named a container the walk reads.
    virtual void OnContainer(Container container) { (void)container; }
    virtual void OnFormat(const FormatChunk& format) { (void)format; }
    virtual void OnWarning(FormatWarning warning) { (void)warning; }
    // Each chunk, with its samples' place or its body's details; a listener
    // that has what it wants stops the walk here.
    virtual Walking OnChunk(const WalkedChunk& chunk)
    {
        (void)chunk;
        return Walking::GoOn;
    }
    // Whether the walk should read the bodies of the chunks people read and
    // tell what they say with each chunk. Asked once, before the walk.
    virtual bool WantsDetails() const { return false; }
    // As soon as it is found: after the chunk it concerns, or at the end.
    // Only the first kMostFindingsOfAKind of a kind are told; the
    // inspection counts the rest (damageLeftOut).
    virtual void OnDamage(const Damage& damage) { (void)damage; }
    // Last of all, whether the walk ran to its end or was rejected: the
    // inspection the walk also returns.
    virtual void OnEnd(const Inspection& inspection) { (void)inspection; }
};

// Hands every event on to another listener. An output that adds to another
// (a heading before the report, JSON around its lines) overrides only the
// events it adds to, and calls these to pass them on.
class ForwardingListener : public WalkListener {
public:
    explicit ForwardingListener(WalkListener& next) : next_(next) {}
    // Copying would make a second link to the next listener, and would
    // quietly be chosen over the constructor above for a next listener
    // that is itself a ForwardingListener.
    ForwardingListener(const ForwardingListener&) = delete;
    ForwardingListener& operator=(const ForwardingListener&) = delete;
    void OnPath(const std::string& path) override { next_.OnPath(path); }
    void OnFile(const FileFacts& facts) override { next_.OnFile(facts); }
    void OnContainer(Container container) override { next_.OnContainer(container); }
    void OnFormat(const FormatChunk& format) override { next_.OnFormat(format); }
    void OnWarning(FormatWarning warning) override { next_.OnWarning(warning); }
    Walking OnChunk(const WalkedChunk& chunk) override { return next_.OnChunk(chunk); }
    bool WantsDetails() const override { return next_.WantsDetails(); }
    void OnDamage(const Damage& damage) override { next_.OnDamage(damage); }
    void OnEnd(const Inspection& inspection) override { next_.OnEnd(inspection); }

private:
    WalkListener& next_;
};

// Walks the WAVE file named by `path` once, front to back,
// telling the listener what it meets. Reads headers only, never a sample,
// and holds the file only while it walks. A listener that wants details
// also has a bounded prefix of the chunks people read decoded (and, when
// such a chunk comes before the format chunk, the headers hopped ahead to
// the format's rate, so that its times can be told).
Inspection WalkWaveFile(const std::string& path, FileSystem& files, WalkListener& listener);

}  // namespace kelvorin
