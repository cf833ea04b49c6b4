#include "QtSoundService.h"

#include "SoundFile.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kelvorin {

namespace {

// Enough to ride out a busy GUI thread, short enough that the sound starts at once.
constexpr int kBufferMicroseconds = 200'000;
constexpr int kFeedIntervalMilliseconds = 20;

}  // namespace

// One sound on its way out: the decoder, the output stream, and the timer that
// moves samples from one to the other.
class QtSoundService::Playback {
public:
    Playback(std::unique_ptr<SoundFile> file, const QAudioDevice& device) : file_(std::move(file))
    {
        QAudioFormat format;
        format.setSampleRate(file_->SampleRate());
        format.setChannelCount(file_->Channels());
        format.setSampleFormat(QAudioFormat::Float);
        sink_ = std::make_unique<QAudioSink>(device, format);
        sink_->setBufferSize(format.bytesForDuration(kBufferMicroseconds));
        output_ = sink_->start();
        if (output_ == nullptr || sink_->error() != QAudio::NoError) {
            Finish();
            return;
        }
        started_ = true;
        Feed();
        QObject::connect(&feeder_, &QTimer::timeout, [this] { Feed(); });
        feeder_.start(kFeedIntervalMilliseconds);
    }

    // Whether the output took the stream: a server that refuses the format
    // or has gone says so at once.
    bool Started() const { return started_; }

    ~Playback()
    {
        // Cut the sound now rather than letting the buffer play out.
        if (sink_ != nullptr) {
            sink_->reset();
            sink_->stop();
        }
    }

private:
    void Feed()
    {
        const QAudio::Error error = sink_->error();
        if (sink_->state() == QAudio::StoppedState || error == QAudio::IOError || error == QAudio::FatalError) {
            Finish();  // the server went away
            return;
        }
        if (!WritePending())
            return;
        if (file_ == nullptr) {
            // Everything is written; close the stream once it has played out.
            if (sink_->state() == QAudio::IdleState || sink_->bytesFree() >= sink_->bufferSize())
                Finish();
            return;
        }
        const std::size_t channels = static_cast<std::size_t>(file_->Channels());
        // A stream that lost its server reports nonsense here.
        const qint64 bytesFree = std::min(sink_->bytesFree(), sink_->bufferSize());
        if (bytesFree <= 0)
            return;
        const std::size_t frames = static_cast<std::size_t>(bytesFree) / (channels * sizeof(float));
        if (frames == 0)
            return;
        samples_.resize(frames * channels);
        const std::size_t read = file_->ReadFrames(samples_.data(), frames);
        const auto* bytes = reinterpret_cast<const char*>(samples_.data());
        pending_.assign(bytes, bytes + read * channels * sizeof(float));
        WritePending();
        if (read < frames)
            file_.reset();
    }

    // Hands the output what it will take; true once nothing is left over.
    bool WritePending()
    {
        if (pending_.empty())
            return true;
        const qint64 written = output_->write(pending_.data(), static_cast<qint64>(pending_.size()));
        if (written > 0)
            pending_.erase(pending_.begin(), pending_.begin() + written);
        return pending_.empty();
    }

    void Finish()
    {
        feeder_.stop();
        file_.reset();
        if (sink_ != nullptr)
            sink_->stop();
    }

    std::unique_ptr<SoundFile> file_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* output_ = nullptr;
    QTimer feeder_;
    std::vector<float> samples_;
    std::vector<char> pending_;
    bool started_ = false;
};

QtSoundService::QtSoundService() = default;
QtSoundService::~QtSoundService() = default;

void QtSoundService::Stop() { playback_.reset(); }

PlayProblem QtSoundService::PlayFile(const std::string& path)
{
    Stop();
    PlayProblem problem = PlayProblem::None;
    std::unique_ptr<SoundFile> file = OpenSoundFile(path, &problem);
    return Start(std::move(file), problem);
}

PlayProblem QtSoundService::PlayBytes(std::unique_ptr<InputFile> sound)
{
    Stop();
    PlayProblem problem = PlayProblem::None;
    std::unique_ptr<SoundFile> file = OpenSoundBytes(std::move(sound), &problem);
    return Start(std::move(file), problem);
}

PlayProblem QtSoundService::Start(std::unique_ptr<SoundFile> file, PlayProblem problem)
{
    if (file == nullptr)
        return problem;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return PlayProblem::NoDevice;
    auto playback = std::make_unique<Playback>(std::move(file), device);
    if (!playback->Started())
        return PlayProblem::ServiceError;
    playback_ = std::move(playback);
    return PlayProblem::None;
}

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt's PulseAudio layer writes these without a category, so no filter rule
// reaches them.
constexpr const char* kUncategorisedSoundMessages[] = {
    "PulseAudioService:",
    "Stream error:",
    "QAudioSink:",
    "No audio device detected",
    "Failed to get server information",
    "Invalid sample format",
};

void DropSoundMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool uncategorised = context.category == nullptr || std::strcmp(context.category, "default") == 0;
    if (uncategorised && type != QtFatalMsg) {
        // Some are streamed QStrings, which arrive quoted.
        const QStringView text = QStringView(message).mid(message.startsWith(u'"') ? 1 : 0);
        for (const char* prefix : kUncategorisedSoundMessages) {
            if (text.startsWith(QLatin1String(prefix)))
                return;
        }
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
}

}  // namespace

void KeepQtSoundQuiet()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia.*=false"));
    // A second call must not make the filter its own successor.
    const QtMessageHandler previous = qInstallMessageHandler(DropSoundMessages);
    if (previous != DropSoundMessages)
        previousHandler = previous;
}

}  // namespace kelvorin
