#include "screensaver/MovieSaver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include <QPainter>

#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"

namespace {

std::string DefaultLockPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && *runtime ? runtime : "/tmp";
    return folder + "/QuillmoorScreenSaverMutex-" + std::to_string(::getuid()) + ".lock";
}

} // namespace

MovieSaver::MovieSaver(SaverSettings given, Options opts)
    : settings(std::move(given)), options(std::move(opts)),
      playlist(
          settings.movies, settings.sequential,
          options.random ? options.random : [] { return static_cast<uint32_t>(std::rand()); })
{
    if (!options.random)
        options.random = [] { return static_cast<uint32_t>(std::rand()); };
}

MovieSaver::~MovieSaver()
{
    Stop();
}

bool MovieSaver::Start(QSize size, int64_t time)
{
    now = time;
    picture = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture.fill(Qt::black);
    changed = true;

    const std::string path = options.lockPath.empty() ? DefaultLockPath() : options.lockPath;
    lockFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    bool locked = false;
    for (int attempt = 0; lockFd >= 0 && attempt <= 10 && !locked; ++attempt) {
        locked = ::flock(lockFd, LOCK_EX | LOCK_NB) == 0;
        if (!locked && attempt < 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!locked) {
        if (lockFd >= 0)
            ::close(lockFd);
        lockFd = -1;
        return false;
    }
    active = true;
    if (options.sound)
        soundDevice = SoundDevice::Open(nullptr, 0);
    lastIdle = -1;
    playing = !settings.movies.empty() && playlist.PlayNext(*this);
    if (!playing)
        DrawIdleText(now);
    return true;
}

void MovieSaver::Stop()
{
    if (sound)
        sound->Stop();
    sound.reset();
    soundDevice.reset();
    reader = AviReader();
    file.reset();
    playing = false;
    active = false;
    if (lockFd >= 0) {
        ::flock(lockFd, LOCK_UN);
        ::close(lockFd);
        lockFd = -1;
    }
}

void MovieSaver::Resize(QSize size)
{
    if (size == picture.size() || size.isEmpty())
        return;
    picture = QImage(size, QImage::Format_RGB32);
    picture.fill(Qt::black);
    changed = true;
    const int64_t shown = shownFrame;
    shownFrame = -1;
    if (playing && shown >= 0)
        DrawFrame(shown);
    lastIdle = -1;
}

bool MovieSaver::TakeChanged()
{
    const bool was = changed;
    changed = false;
    return was;
}

bool MovieSaver::Play(const std::string& path)
{
    if (sound)
        sound->Stop();
    sound.reset();
    auto nextFile = std::make_unique<MappedFile>();
    AviReader next;
    Image32 first;
    if (!nextFile->Open(path) || !next.Open(nextFile->Data(), nextFile->Size()) || !next.DecodeFrame(0, first))
        return false;
    // The reader points into the mapping, which stays where it is while the file object moves.
    reader = next;
    file = std::move(nextFile);
    currentPath = path;
    frame = std::move(first);
    movieStart = now;
    shownFrame = -1;
    DrawFrame(0);
    StartSound();
    return true;
}

bool MovieSaver::Rewind()
{
    // The open movie could play on, but a movie whose file went counts as gone.
    if (!file || ::access(currentPath.c_str(), R_OK) != 0)
        return false;
    movieStart = now;
    shownFrame = -1;
    if (reader.GetFrameCount() > 0 && reader.DecodeFrame(0, frame))
        DrawFrame(0);
    StartSound();
    return true;
}

void MovieSaver::StartSound()
{
    if (sound) {
        sound->Stop();
        sound->Rewind();
        sound->Play(false);
        return;
    }
    if (!soundDevice || !reader.HasSound())
        return;
    std::vector<uint8_t> samples = reader.ReadSound();
    SoundFormat format = reader.GetSoundFormat();
    if (format.channels == 2) {
        // The sound layer plays one channel: the two are mixed.
        const uint32_t bytes = format.bitsPerSample / 8;
        std::vector<uint8_t> mono;
        mono.reserve(samples.size() / 2);
        for (size_t at = 0; at + 2 * bytes <= samples.size(); at += 2 * bytes) {
            if (bytes == 2) {
                const int left = int16_t(samples[at] | (samples[at + 1] << 8));
                const int right = int16_t(samples[at + 2] | (samples[at + 3] << 8));
                const int16_t mixed = static_cast<int16_t>((left + right) / 2);
                mono.push_back(static_cast<uint8_t>(mixed));
                mono.push_back(static_cast<uint8_t>(uint16_t(mixed) >> 8));
            } else {
                mono.push_back(static_cast<uint8_t>((samples[at] + samples[at + 1]) / 2));
            }
        }
        samples.swap(mono);
        format = SoundFormat::Pcm(1, format.samplesPerSec, format.bitsPerSample);
    }
    if (samples.empty() || samples.size() > UINT32_MAX)
        return;
    sound = soundDevice->CreateSoundBuffer(SoundBuffer::kControlVolume, format, samples.data(),
                                           static_cast<uint32_t>(samples.size()));
    if (!sound)
        return;
    sound->SetVolume(settings.Attenuation());
    sound->Play(false);
}

void MovieSaver::Poll(int64_t time)
{
    now = time;
    if (!active)
        return;
    if (!playing) {
        DrawIdleText(now);
        return;
    }
    const uint64_t duration = std::max<uint64_t>(1, reader.GetFrameDuration());
    const int64_t index = static_cast<int64_t>(uint64_t(std::max<int64_t>(0, now - movieStart)) * 1000 / duration);
    if (index >= static_cast<int64_t>(reader.GetFrameCount())) {
        // The movie is complete: the next one, or the idle text when none can be played.
        if (!playlist.PlayNext(*this)) {
            playing = false;
            if (sound)
                sound->Stop();
            sound.reset();
            lastIdle = -1;
            DrawIdleText(now);
        }
        return;
    }
    if (index != shownFrame && reader.DecodeFrame(static_cast<uint32_t>(index), frame))
        DrawFrame(index);
}

void MovieSaver::DrawFrame(int64_t index)
{
    shownFrame = index;
    if (frame.IsEmpty())
        return;
    const QImage source(reinterpret_cast<const uchar*>(frame.Bits()), static_cast<int>(frame.Width()),
                        static_cast<int>(frame.Height()), static_cast<qsizetype>(frame.Width()) * 4,
                        QImage::Format_RGB32);
    // Fitted into the window with its proportions, black beside it.
    const QSize fitted = source.size().scaled(picture.size(), Qt::KeepAspectRatio);
    const QRect target((picture.width() - fitted.width()) / 2, (picture.height() - fitted.height()) / 2, fitted.width(),
                       fitted.height());
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, source);
    changed = true;
}

void MovieSaver::DrawIdleText(int64_t time)
{
    if (lastIdle >= 0 && time - lastIdle < 2000)
        return;
    lastIdle = time;
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), Qt::black);
    const QString text = QString::fromLatin1(kIdleText);
    const QFontMetrics metrics(painter.font());
    const QSize size = metrics.size(Qt::TextSingleLine, text);
    int x = (picture.width() - size.width()) / 2;
    int y = (picture.height() - size.height()) / 2;
    if (picture.width() >= 300) {
        x = static_cast<int>(options.random() % uint32_t(std::max(1, picture.width() - size.width())));
        y = static_cast<int>(options.random() % uint32_t(std::max(1, picture.height() - size.height())));
    }
    painter.setPen(Qt::white);
    painter.setBackground(Qt::black);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.drawText(QRect(QPoint(x, y), size), Qt::AlignLeft | Qt::AlignTop, text);
    changed = true;
}
