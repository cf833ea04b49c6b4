/*
 * Decodes the bodies of the LIST (INFO and adtl), bext, iXML, cue, smpl and fact chunks into
 * DetailField lists for the report. DecodeChunkBody takes the body's start from the cursor, limits
 * the present byte count to the declared size, and dispatches through a table keyed by chunk id;
 * other ids get empty details. Every read goes through ReadAt, which stops at the body's present
 * end, so a truncated body yields the fields that fit plus a damage note from MarkShort. Texts
 * pass through DetailText, which caps them, and lists keep at most kMaxDetailEntries entries.
 * DetailsContext carries the sample rate for times, and the cue positions a cue chunk records for
 * a later LIST/adtl.
 */
#include "ChunkDecoders.h"

#include "BextFields.h"
#include "ChunkId.h"
#include "ChunkReader.h"
#include "platform/Text.h"
#include "LittleEndian.h"
#include "XmlElements.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace kelvorin {

namespace {

using Id = ChunkId;
using Bytes = std::vector<std::uint8_t>;

// Three bytes in UTF-8; CapText leaves room for them under the cap.
constexpr std::string_view kEllipsis = "…";
// Input bytes read for one text: every byte gives at least one byte of
// UTF-8, so this many always fill the cap when the text goes on.
constexpr std::size_t kTextReadBytes = kMaxDetailTextBytes + 4;

// Cuts UTF-8 text to at most the cap, at a character's start, with "…".
void CapText(std::string& text, bool cut)
{
    // A text within the cap that is not known to go on is kept as it is; a cut text that is
    // already short keeps all its bytes and gains the ellipsis.
    if (text.size() <= kMaxDetailTextBytes && !cut)
        return;
    // Example: a 70,000-byte text starts at end 65,533 (65,536 less the three-byte ellipsis), then
    // backs off over continuation bytes (10xxxxxx) so no character is split; text[end] is valid
    // even at end == size, where std::string holds a NUL.
    std::size_t end = std::min(text.size(), kMaxDetailTextBytes - kEllipsis.size());
    while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    text.append(kEllipsis);
}


// Pads to two digits: 7 gives "07", while 123 stays "123", so hours past 99 keep all their digits.
std::string TwoDigits(std::uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

DetailField Text(std::string key, std::string text)
{
    DetailField field;
    field.key = std::move(key);
    field.kind = DetailField::Kind::Text;
    field.text = std::move(text);
    return field;
}

// Keeps the raw bytes beside the decoded text, so a text with replaced bytes can still show what
// was written.
DetailField Text(std::string key, DecodedText text)
{
    DetailField field = Text(std::move(key), std::move(text.text));
    field.raw = std::move(text.raw);
    return field;
}

DetailField Integer(std::string key, std::int64_t value)
{
    DetailField field;
    field.key = std::move(key);
    field.kind = DetailField::Kind::Integer;
    field.integer = value;
    return field;
}

// An empty Entries field; entries go in through AddEntry or are only counted in entriesLeftOut.
DetailField List(std::string key)
{
    DetailField field;
    field.key = std::move(key);
    field.kind = DetailField::Kind::Entries;
    return field;
}

// A list keeps its first kMaxDetailEntries entries and counts the rest.
void AddEntry(DetailField& list, std::vector<DetailField> entry)
{
    if (list.entries.size() < kMaxDetailEntries)
        list.entries.push_back(std::move(entry));
    else
        ++list.entriesLeftOut;
}

void MarkShort(ChunkDetails& details, std::uint64_t needed, std::uint64_t present)
{
    // Only the first shortfall is recorded: once damage is set later calls leave it, and a body
    // holding what is needed records nothing. Example: needed 124, present 76 gives "short body:
    // 76 of 124 bytes".
    if (needed <= present || !details.damage.empty())
        return;
    details.neededBytes = needed;
    details.presentBytes = present;
    details.damage = "short body: " + std::to_string(present) + " of " + std::to_string(needed) + " bytes";
}

// A body's bytes from `at`, at most `most` of them and never past `end`.
Bytes ReadAt(FileCursor& in, std::int64_t at, std::int64_t end, std::uint64_t most)
{
    // A start at or past `end` reads nothing rather than a negative count; the cursor still moves
    // to `at`.
    const std::int64_t available = std::max<std::int64_t>(0, end - at);
    Bytes bytes(static_cast<std::size_t>(std::min<std::uint64_t>(most, static_cast<std::uint64_t>(available))));
    in.Seek(at);
    if (!bytes.empty())  // an empty vector's data() may be null
        in.ReadBytes(bytes.data(), bytes.size());
    return bytes;
}

// A text of `size` bytes at `at`, of which only what lies before `end` is read.
DecodedText ReadText(FileCursor& in, std::int64_t at, std::int64_t end, std::uint64_t size)
{
    // At most kTextReadBytes are read, however large `size` claims to be.
    const Bytes bytes = ReadAt(in, at, end, std::min<std::uint64_t>(size, kTextReadBytes));
    // The text goes on past the read only when the kTextReadBytes limit stopped it: bytes were
    // read, none is a NUL (which ends the text anyway), and the body's present end was not
    // reached. A text running into the end of a truncated body is therefore not marked as cut.
    const bool more = size > bytes.size() && !bytes.empty() && std::memchr(bytes.data(), 0, bytes.size()) == nullptr &&
                      at + static_cast<std::int64_t>(bytes.size()) < end;
    return DetailText(bytes.data(), bytes.size(), more);
}

// A frame count as a field, and the same as a time when the rate is known.
void AddFrames(std::vector<DetailField>& fields, const char* key, const char* timeKey, std::uint64_t frames,
               const DetailsContext& context)
{
    // Counts beyond INT64_MAX can come only from the 64-bit bext timeReference; the 32-bit cue and
    // adtl positions passed here always fit.
    if (frames <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        fields.push_back(Integer(key, static_cast<std::int64_t>(frames)));
    else  // beyond a signed 64-bit number: its digits
        fields.push_back(Text(key, std::to_string(frames)));
    // Without a known rate the time is left out; FramesAsTime needs a rate above zero.
    if (context.sampleRate)
        fields.push_back(Text(timeKey, FramesAsTime(frames, *context.sampleRate)));
}

// --- bext: the broadcast extension -------------------------------------


// Reads fields of given widths one after another from bytes that may stop
// short: a field the bytes cut is nothing, or its part for a text.
class FieldReader {
public:
    // Holds a reference, so the bytes must outlive the reader.
    explicit FieldReader(const Bytes& bytes) : bytes_(bytes) {}

    // A whole field of `width` bytes, or nothing when the bytes end first.
    const std::uint8_t* Whole(std::size_t width)
    {
        // The position moves by `width` even when the field is missing, so once one field is cut
        // every later one is too.
        const std::size_t at = at_;
        at_ += width;
        return at_ <= bytes_.size() ? bytes_.data() + at : nullptr;
    }
    // What the bytes hold of a text field; nothing when none of it.
    std::optional<DecodedText> Text(std::size_t width)
    {
        // A text field that starts inside the bytes gives what is there: with 10 bytes left and
        // width 32, those 10 bytes are decoded.
        const std::size_t at = at_;
        at_ += width;
        if (at >= bytes_.size())
            return std::nullopt;
        return DetailText(bytes_.data() + at, std::min(width, bytes_.size() - at));
    }

private:
    const Bytes& bytes_;
    std::size_t at_ = 0;
};

// Reads the fixed part once, at most bext::kFixedBytes, and walks it field by field in order; a
// short body yields the fields it holds whole (texts also in part), then a damage note.
ChunkDetails DecodeBext(FileCursor& in, std::int64_t body, std::int64_t present, DetailsContext& context)
{
    ChunkDetails details;
    const std::int64_t end = body + present;
    const Bytes fixed = ReadAt(in, body, end, bext::kFixedBytes);
    FieldReader fields(fixed);
    // Adds a text field only when some of it is present.
    auto text = [&](std::size_t width, const char* key) {
        if (std::optional<DecodedText> value = fields.Text(width))
            details.fields.push_back(Text(key, std::move(*value)));
    };
    text(bext::kDescription, "description");
    text(bext::kOriginator, "originator");
    text(bext::kOriginatorReference, "originatorReference");
    text(bext::kOriginationDate, "originationDate");
    text(bext::kOriginationTime, "originationTime");
    if (const std::uint8_t* timeReference = fields.Whole(bext::kTimeReference))
        AddFrames(details.fields, "timeReference", "timeReferenceTime", ReadUint64LE(timeReference), context);
    std::int64_t version = 0;
    if (const std::uint8_t* versionField = fields.Whole(bext::kVersion)) {
        // The version is unsigned 16-bit: read signed and cast back, so 0xFFFF gives 65535, not
        // -1.
        version = static_cast<std::uint16_t>(ReadInt16LE(versionField));
        details.fields.push_back(Integer("version", version));
    }
    // A UMID of all zeros is taken as unset and not shown.
    const std::uint8_t* umid = fields.Whole(bext::kUmid);
    if (umid != nullptr && std::any_of(umid, umid + bext::kUmid, [](std::uint8_t b) { return b != 0; }))
        details.fields.push_back(Text("umid", HexOfBytes(umid, bext::kUmid)));
    // In hundredths of an LU (LUFS, dBTP), as stored; from version 2 on.
    static constexpr const char* kLoudness[bext::kLoudnessFields] = {
        "loudnessValue", "loudnessRange", "maxTruePeakLevel", "maxMomentaryLoudness", "maxShortTermLoudness",
    };
    // Each loudness field is taken from the reader whatever the version, keeping the position in
    // step; only version 2 and above adds them, each as a signed 16-bit value.
    for (const char* key : kLoudness)
        if (const std::uint8_t* loudness = fields.Whole(bext::kLoudnessField); loudness != nullptr && version >= 2)
            details.fields.push_back(Integer(key, ReadInt16LE(loudness)));
    // Whatever follows the fixed part is the coding history, read as one text bounded by
    // kTextReadBytes.
    if (present > static_cast<std::int64_t>(bext::kFixedBytes))
        details.fields.push_back(Text("codingHistory", ReadText(in, body + bext::kFixedBytes, end,
                                               static_cast<std::uint64_t>(present) - bext::kFixedBytes)));
    // Checked last, so the fields that fit are still listed.
    MarkShort(details, bext::kFixedBytes, static_cast<std::uint64_t>(present));
    return details;
}

// --- iXML ----------------------------------------------------------------

ChunkDetails DecodeIxml(FileCursor& in, std::int64_t body, std::int64_t present)
{
    ChunkDetails details;
    // At most kMaxXmlBytes of the body are read, and never past its present end.
    Bytes bytes = ReadAt(in, body, body + present, kMaxXmlBytes);
    // The document ends at its first NUL: writers pad the chunk with them.
    const auto nul = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const std::string_view document(reinterpret_cast<const char*>(bytes.data()),
                                    static_cast<std::size_t>(nul - bytes.begin()));
    static constexpr const char* kElements[][2] = {
        {"PROJECT", "project"}, {"SCENE", "scene"}, {"TAKE", "take"}, {"TAPE", "tape"}, {"NOTE", "note"},
    };
    std::vector<std::string_view> names;
    for (const auto& element : kElements)
        names.emplace_back(element[0]);
    // kTextReadBytes is passed as the bound on a value's length; a value that reaches it is marked
    // cut below.
    const std::map<std::string, std::string> values = ReadTopLevelElements(document, names, kTextReadBytes);
    // Fields follow the table's order, not the document's, and an element not found adds nothing.
    for (const auto& element : kElements) {
        const auto found = values.find(element[0]);
        if (found != values.end())
            details.fields.push_back(Text(element[1],
                                          DetailText(reinterpret_cast<const std::uint8_t*>(found->second.data()),
                                                     found->second.size(), found->second.size() >= kTextReadBytes)));
    }
    // A body longer than the read is reported with parsedBytes, the count actually parsed.
    const bool cut = present > static_cast<std::int64_t>(kMaxXmlBytes);
    if (cut)
        details.fields.push_back(Integer("parsedBytes", static_cast<std::int64_t>(kMaxXmlBytes)));
    // The document is marked cut only when the read stopped short of the body and no NUL ended it
    // within what was read.
    details.fields.push_back(Text("document", DetailText(reinterpret_cast<const std::uint8_t*>(document.data()), document.size(),
                                             cut && nul == bytes.end())));
    return details;
}

// --- LIST: INFO and adtl -------------------------------------------------

const std::pair<std::uint32_t, std::uint32_t>* FindCue(const DetailsContext& context, std::uint32_t id)
{
    // Linear search over at most kMaxDetailEntries pairs; with duplicate ids the first in the cue
    // chunk wins.
    for (const auto& cue : context.cuePositions)
        if (cue.first == id)
            return &cue;
    return nullptr;
}

// One labl, note or ltxt subchunk of `size` bytes at `at`; nothing for
// any other id.
std::optional<std::vector<DetailField>> AdtlEntry(FileCursor& in, const Id& id, std::int64_t at, std::int64_t end,
                                                  std::uint64_t size, const DetailsContext& context,
                                                  ChunkDetails& details, std::uint64_t listPresent)
{
    // labl and note carry a 4-byte cue id before their text; ltxt carries 20 fixed bytes: cue id,
    // sample length, a purpose id at offset 8, and eight more bytes the entry does not report.
    const bool label = IsId(id, "labl");
    const bool note = IsId(id, "note");
    const bool labelled = IsId(id, "ltxt");
    if (!label && !note && !labelled)
        return std::nullopt;
    const std::uint64_t fixedBytes = labelled ? 20 : 4;
    // Reads no more than the subchunk's own size, so a subchunk declared smaller than its fixed
    // part counts as short too.
    const Bytes fixed = ReadAt(in, at, end, std::min<std::uint64_t>(size, fixedBytes));
    std::vector<DetailField> entry;
    if (fixed.size() < fixedBytes) {
        // What is missing is counted in the LIST's bytes.
        MarkShort(details, listPresent + (fixedBytes - fixed.size()), listPresent);
        // Without a whole cue id there is nothing to show: an empty entry is returned, and it
        // still takes a place in the list.
        if (fixed.size() < 4)
            return entry;
    }
    const std::uint32_t cueId = ReadUint32LE(fixed.data());
    entry.push_back(Integer("cueId", cueId));
    // Positions come from the cue chunk decoded earlier in the walk; a LIST before any cue chunk,
    // or an id the cue chunk lacks, gets no position.
    if (const auto* cue = FindCue(context, cueId))
        AddFrames(entry, "position", "time", cue->second, context);
    // Sample length and purpose appear only when all 20 fixed bytes are present.
    if (labelled && fixed.size() == fixedBytes) {
        entry.push_back(Integer("sampleLength", ReadUint32LE(fixed.data() + 4)));
        const Id purpose{fixed[8], fixed[9], fixed[10], fixed[11]};
        entry.push_back(Text("purpose", DecodeChunkId(purpose)));
    }
    // The text follows the fixed part; its key tells which subchunk it came from.
    if (size > fixedBytes)
        entry.push_back(Text(label  ? "label"
                             : note ? "note"
                                    : "text",
                             ReadText(in, at + static_cast<std::int64_t>(fixedBytes), end, size - fixedBytes)));
    return entry;
}

ChunkDetails DecodeList(FileCursor& in, std::int64_t body, std::int64_t present, DetailsContext& context)
{
    ChunkDetails details;
    const std::int64_t end = body + present;
    // The list type is the body's first four bytes; a body too short for them gives empty details,
    // with no damage note.
    const Bytes typeBytes = ReadAt(in, body, end, 4);
    if (typeBytes.size() < 4)
        return details;  // no list type: nothing to say
    const Id type{typeBytes[0], typeBytes[1], typeBytes[2], typeBytes[3]};
    const bool info = IsId(type, "INFO");
    // Any other list type gets empty details.
    if (!info && !IsId(type, "adtl"))
        return details;
    details.fields.push_back(Text("listType", DecodeChunkId(type)));
    DetailField items = List("items");
    // Subchunks follow each other as chunks do, pad bytes and all.
    std::int64_t at = body + 4;
    // Stops when fewer than 8 bytes remain, so a partial subchunk header is never read.
    while (end - at >= kChunkHeaderBytes) {
        in.Seek(at);
        const ChunkHeader sub = ReadChunkHeader(in);
        const Id& id = sub.id;
        const std::uint64_t size = sub.size;
        const std::int64_t data = at + kChunkHeaderBytes;
        // A subchunk reaching past the list's present end marks the list short by its overall
        // reach: data at offset 40 with size 100 needs 140. The subchunk is still decoded from
        // what is there.
        if (size > static_cast<std::uint64_t>(end - data))
            MarkShort(details, static_cast<std::uint64_t>(data - body) + size, static_cast<std::uint64_t>(present));
        // In INFO every subchunk is an item; in adtl only labl, note and ltxt are.
        const bool listed = info || IsId(id, "labl") || IsId(id, "note") || IsId(id, "ltxt");
        if (!listed) {
            // an adtl subchunk of another kind (file): not a text to show
        } else if (items.entries.size() >= kMaxDetailEntries) {
            ++items.entriesLeftOut;  // counted, not read
        } else if (info) {
            // An INFO item is one text whose key is its decoded subchunk id.
            AddEntry(items, {Text(DecodeChunkId(id), ReadText(in, data, end, size))});
        } else if (auto entry =
                       AdtlEntry(in, id, data, end, size, context, details, static_cast<std::uint64_t>(present))) {
            AddEntry(items, std::move(*entry));
        }
        // The next offset comes from NextChunkOffset given the data end and size; the loop ends
        // once fewer than 8 bytes lie between that offset and end.
        at = NextChunkOffset(in, data + static_cast<std::int64_t>(size), size, end);
    }
    details.fields.push_back(std::move(items));
    return details;
}

// --- cue -----------------------------------------------------------------

constexpr std::uint64_t kCuePointBytes = 24;

ChunkDetails DecodeCue(FileCursor& in, std::int64_t body, std::int64_t present, DetailsContext& context)
{
    ChunkDetails details;
    const std::int64_t end = body + present;
    const Bytes count = ReadAt(in, body, end, 4);
    // Cleared first, even for a short body, so a later adtl list sees only this chunk's cue
    // points, never those of an earlier cue chunk.
    context.cuePositions.clear();
    if (count.size() < 4) {
        MarkShort(details, 4, static_cast<std::uint64_t>(present));
        return details;
    }
    const std::uint64_t declared = ReadUint32LE(count.data());
    // present is at least 4 here, since four bytes were read before end, so the subtraction cannot
    // wrap.
    const std::uint64_t held = (static_cast<std::uint64_t>(present) - 4) / kCuePointBytes;
    details.fields.push_back(Integer("pointCount", static_cast<std::int64_t>(declared)));
    DetailField points = List("points");
    // Reads only points that are declared, wholly present and within the cap. Example: declared 5
    // in a 76-byte body, which holds 3; 3 are read and the body is marked as needing 124 bytes.
    const std::uint64_t read = std::min<std::uint64_t>({declared, held, kMaxDetailEntries});
    for (std::uint64_t i = 0; i < read; ++i) {
        std::uint8_t point[kCuePointBytes];
        // Each seek lands inside the present body, since i stays below held.
        in.Seek(body + 4 + static_cast<std::int64_t>(i * kCuePointBytes));
        in.ReadBytes(point, sizeof point);
        // dwName, dwPosition, fccChunk, dwChunkStart, dwBlockStart,
        // dwSampleOffset: the frame in the data chunk is the last.
        const std::uint32_t id = ReadUint32LE(point);
        const std::uint32_t frame = ReadUint32LE(point + 20);
        // Only points that are read are recorded, so cuePositions holds at most kMaxDetailEntries
        // pairs.
        context.cuePositions.emplace_back(id, frame);
        std::vector<DetailField> entry{Integer("id", id)};
        AddFrames(entry, "position", "time", frame, context);
        AddEntry(points, std::move(entry));
    }
    // Counts only points both declared and present but beyond the cap: 2000 declared in a full
    // body reads 1000 and leaves out 1000.
    points.entriesLeftOut = std::min(declared, held) - read;
    details.fields.push_back(std::move(points));
    // declared is at most 2^32-1, so 4 + declared * 24 fits in 64 bits.
    MarkShort(details, 4 + declared * kCuePointBytes, static_cast<std::uint64_t>(present));
    return details;
}

// --- smpl ----------------------------------------------------------------

constexpr std::uint64_t kSamplerBytes = 36;
constexpr std::uint64_t kLoopBytes = 24;

// The SMPTE offset's four bytes, hours first: "hh:mm:ss:ff".
std::string SmpteText(std::uint32_t offset)
{
    // The top byte is the hour as a signed number; a negative hour is printed as a sign and its
    // magnitude.
    const auto hours = static_cast<std::int8_t>(offset >> 24);
    std::string text = hours < 0 ? "-" : "";
    text += TwoDigits(static_cast<std::uint64_t>(hours < 0 ? -hours : hours));
    // Minutes, seconds and frames follow from the lower three bytes. Example: 0x01020304 gives
    // "01:02:03:04", and 0xFF000000 gives "-01:00:00:00".
    for (int shift = 16; shift >= 0; shift -= 8)
        text += ":" + TwoDigits((offset >> shift) & 0xFF);
    return text;
}

ChunkDetails DecodeSmpl(FileCursor& in, std::int64_t body, std::int64_t present)
{
    ChunkDetails details;
    const std::int64_t end = body + present;
    const Bytes fixed = ReadAt(in, body, end, kSamplerBytes);
    // Each field below is added only when the bytes read reach its end: 16 bytes give the unity
    // note, 28 give everything through the SMPTE offset.
    const std::size_t n = fixed.size();
    // Manufacturer, product and sample period come first.
    if (n >= 16)
        details.fields.push_back(Integer("midiUnityNote", ReadUint32LE(fixed.data() + 12)));
    if (n >= 20)
        details.fields.push_back(Integer("midiPitchFraction", ReadUint32LE(fixed.data() + 16)));
    if (n >= 24)
        details.fields.push_back(Integer("smpteFormat", ReadUint32LE(fixed.data() + 20)));
    if (n >= 28)
        details.fields.push_back(Text("smpteOffset", SmpteText(ReadUint32LE(fixed.data() + 24))));
    // Without the full 36 bytes there is no loop count, so only the fields wholly present are
    // listed before the damage note.
    if (n < kSamplerBytes) {
        MarkShort(details, kSamplerBytes, static_cast<std::uint64_t>(present));
        return details;
    }
    // The loop count is at offset 28; offsets 32 to 35 are skipped, and loops start at 36.
    const std::uint64_t declared = ReadUint32LE(fixed.data() + 28);
    // present is at least 36 here, so this cannot wrap.
    const std::uint64_t held = (static_cast<std::uint64_t>(present) - kSamplerBytes) / kLoopBytes;
    details.fields.push_back(Integer("loopCount", static_cast<std::int64_t>(declared)));
    DetailField loops = List("loops");
    // As for cue points: loops that are declared, wholly present and within the cap.
    const std::uint64_t read = std::min<std::uint64_t>({declared, held, kMaxDetailEntries});
    for (std::uint64_t i = 0; i < read; ++i) {
        std::uint8_t loop[kLoopBytes];
        in.Seek(body + static_cast<std::int64_t>(kSamplerBytes + i * kLoopBytes));
        // The fraction at offset 16 is read but not reported.
        in.ReadBytes(loop, sizeof loop);
        // Cue point id, type, start, end, fraction, play count.
        AddEntry(loops, {Integer("cuePointId", ReadUint32LE(loop)),
                         Integer("type", ReadUint32LE(loop + 4)),
                         Integer("start", ReadUint32LE(loop + 8)),
                         Integer("end", ReadUint32LE(loop + 12)),
                         Integer("playCount", ReadUint32LE(loop + 20))});
    }
    loops.entriesLeftOut = std::min(declared, held) - read;
    details.fields.push_back(std::move(loops));
    // The needed bytes follow the declared count, so a body holding fewer loops than it claims is
    // marked short.
    MarkShort(details, kSamplerBytes + declared * kLoopBytes, static_cast<std::uint64_t>(present));
    return details;
}

// --- fact ----------------------------------------------------------------

ChunkDetails DecodeFact(FileCursor& in, std::int64_t body, std::int64_t present)
{
    ChunkDetails details;
    // A body shorter than four bytes gives no sample count, only the damage note.
    const Bytes count = ReadAt(in, body, body + present, 4);
    if (count.size() == 4)
        details.fields.push_back(Integer("sampleCount", ReadUint32LE(count.data())));
    MarkShort(details, 4, static_cast<std::uint64_t>(present));
    return details;
}

// --- The chunks people read ----------------------------------------------

// Each chunk whose body the walk reads for its details, and its decoder.
struct ChunkDecoder {
    // Four id characters and the terminator; IsId compares only the first four as bytes.
    char id[5];
    ChunkDetails (*decode)(FileCursor& in, std::int64_t body, std::int64_t present, DetailsContext& context);
};

// Table order is search order; the three decoders that need no context are wrapped in captureless
// lambdas, which convert to the same function-pointer type.
const ChunkDecoder kDecoders[] = {
    {"LIST", DecodeList},
    {"bext", DecodeBext},
    {"iXML", [](FileCursor& in, std::int64_t body, std::int64_t present,
                DetailsContext&) { return DecodeIxml(in, body, present); }},
    {"cue ", DecodeCue},
    {"smpl", [](FileCursor& in, std::int64_t body, std::int64_t present,
                DetailsContext&) { return DecodeSmpl(in, body, present); }},
    {"fact", [](FileCursor& in, std::int64_t body, std::int64_t present,
                DetailsContext&) { return DecodeFact(in, body, present); }},
};

// Linear search over the six entries.
const ChunkDecoder* FindDecoder(const Id& id)
{
    for (const ChunkDecoder& decoder : kDecoders)
        if (IsId(id, decoder.id))
            return &decoder;
    return nullptr;
}

}  // namespace

ChunkDetails DecodeChunkBody(const ChunkHeader& chunk, std::int64_t present, FileCursor& in, DetailsContext& context)
{
    // The body begins wherever the caller left the cursor; each decoder seeks from there.
    const std::int64_t body = in.Position();
    // present is kept between 0 and the declared size, so decoders never read past the chunk's own
    // end even when the file holds more, and a negative count reads nothing. Example: size 10 with
    // 50 bytes following gives 10.
    present = std::clamp<std::int64_t>(
        present, 0,
        static_cast<std::int64_t>(std::min<std::uint64_t>(chunk.size, std::numeric_limits<std::int64_t>::max())));
    const ChunkDecoder* decoder = FindDecoder(chunk.id);
    // Ids outside the table give empty details, which ChunkDetails::empty reports as such.
    return decoder != nullptr ? decoder->decode(in, body, present, context) : ChunkDetails();
}

bool HasDetails(const Id& id) { return FindDecoder(id) != nullptr; }

DecodedText DetailText(const std::uint8_t* bytes, std::size_t size, bool cut)
{
    // memchr is skipped for size 0, where bytes may be null.
    const void* nul = size > 0 ? std::memchr(bytes, 0, size) : nullptr;
    if (nul != nullptr)
        size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes);
    // Blanks and line ends at the end are padding. Bytes below 0x40 are never
    // the second byte of a double-byte character, so they go before decoding.
    while (!cut && size > 0 &&
           (bytes[size - 1] == ' ' || bytes[size - 1] == '\t' || bytes[size - 1] == '\r' || bytes[size - 1] == '\n'))
        --size;
    std::string_view raw(reinterpret_cast<const char*>(bytes), size);
    // A text cut by the read may end inside a character: that tail is not
    // the text's fault, and is left out before the text is judged.
    if (cut && !IsUtf8(raw))
        for (std::size_t drop = 1; drop <= 3 && drop <= raw.size(); ++drop)
            if (IsUtf8(raw.substr(0, raw.size() - drop))) {
                // The shortest drop of one to three bytes that IsUtf8 accepts is kept; when none
                // helps, the bytes go to DecodeChunkText unchanged.
                raw = raw.substr(0, raw.size() - drop);
                break;
            }
    // raw is returned only when some bytes were replaced, so a text without replacements carries
    // no second copy.
    ChunkText decoded = DecodeChunkText(raw);
    // Capping follows decoding, so the cap counts UTF-8 bytes of the result, not input bytes.
    CapText(decoded.text, cut);
    return {std::move(decoded.text), decoded.replaced ? std::string(raw) : std::string()};
}

std::string FramesAsTime(std::uint64_t frames, std::uint32_t rate)
{
    // rate must be above zero; the callers here pass only a known sampleRate.
    const std::uint64_t seconds = frames / rate;
    // The remainder is below rate, so multiplying it by 1000 fits in 64 bits, and the result is
    // truncated. Example: 178,728,000 frames at 48,000 give 3723 s and 500 ms, "01:02:03.500".
    const std::uint64_t milliseconds = (frames % rate) * 1000 / rate;
    std::string text =
        TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60) + ".";
    // Milliseconds are padded to three digits: 5 becomes "005".
    text += std::string(milliseconds < 100 ? (milliseconds < 10 ? "00" : "0") : "") + std::to_string(milliseconds);
    return text;
}

}  // namespace kelvorin
