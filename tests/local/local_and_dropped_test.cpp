// The library's sample and table folders, and files dropped onto the window.

#include "formats/firmware_image.hpp"
#include "lib/library/file_names.hpp"
#include "lib/local/dropped_files.hpp"
#include "lib/local/listing_progress.hpp"
#include "lib/local/local_wav_commands.hpp"
#include "lib/local/trial_conversions.hpp"

#include "drive/drive_fixture.hpp"
#include "support/gate.hpp"
#include "support/wav_fixture.hpp"

#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <future>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace vesparo::testing {
namespace {

// The whole memory budget drawn by a piece that waits until the test lets it go; what
// needs a worker waits meanwhile.
class HeldBudget {
 public:
  // Returns only once the holding piece is running, so from then on the whole budget is drawn and
  // any other piece that draws something waits until release() is called.
  HeldBudget() {
    // The run goes on its own thread because run() returns only when its pieces have ended, and
    // this piece ends only when the gate opens.
    held_ = std::async(std::launch::async, [this] {
      std::vector<ConversionPiece> holder;
      // Its cost is the whole LOCAL_LIST_MEMORY_BUDGET, so while it runs no piece with a cost
      // above zero fits beside it.
      holder.push_back({LOCAL_LIST_MEMORY_BUDGET, [this] {
                          // Tells the constructor that a worker has taken the piece and drawn its
                          // share; set once, since the piece runs once.
                          holding_.set_value();
                          release_.wait();
                        }});
      // The Result of the run is what release() hands back, turned into a bool.
      return trial_conversion_workers().run(std::move(holder));
    });
    // Without this wait the test could start its listings before the budget is drawn, and they
    // might finish at once instead of waiting.
    holding_.get_future().wait();
  }

  // True when the holding piece's run answered well.
  bool release() {
    // Opening the gate lets the holding piece end, which gives the budget back to the waiting
    // pieces.
    release_.open();
    // get() blocks until the async run has returned, so the budget is free again before release()
    // answers.
    return static_cast<bool>(held_.get());
  }

 private:
  // Members go in reverse order, so held_ is destroyed before the gate and promise that its task
  // touches.
  Gate release_;
  std::promise<void> holding_;
  std::future<Result<void>> held_;
};

class LocalFolders : public DriveTest {
 protected:
  // Sets a file's last-write time, in seconds since 1970 (negative before).
  static void set_modified(const fs::path& path, long seconds) {
    // utimes takes the access time and then the modification time; both get the same seconds and
    // no microseconds.
    timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
  }
};

TEST_F(LocalFolders, ListTriesEachWavFileNewestFirst) {
  // An empty listing also creates the tables folder, as the next check shows.
  EXPECT_EQ(result_of("storage_local_list", {{"kind", "table"}}), Json::array());
  EXPECT_TRUE(fs::is_directory(library() / "tables"));

  const fs::path tables = library() / "tables";
  // 4096 samples is two 2048-sample cycles, hence the note "wavetable 2×2048 → 64×128" below.
  write_bytes(tables / "old.WAV", sine_wav(4096));
  write_bytes(tables / "short.wav", sine_wav(1000));
  // Nine bytes of text, which later shows as size 9 with every audio field 0.
  write_text(tables / "fake.wav", "not audio");
  // 8192 samples is a length accepted as-is, so this one is not converted.
  write_bytes(tables / "ancient.wav", sine_wav(8192));
  // A "._" companion name, a wrong extension, a trailing suffix and a name that is only the
  // extension: none of these is listed, though each holds valid audio.
  for (const char* skipped : {"._old.wav", "x.wave", "x.wav.bak", ".wav"}) {
    write_bytes(tables / skipped, sine_wav(8192));
  }
  // A directory named like a WAV file is passed over too, leaving four entries.
  fs::create_directories(tables / "folder.wav");
  set_modified(tables / "old.WAV", 2000);
  set_modified(tables / "short.wav", 3000);
  set_modified(tables / "fake.wav", 3000);
  // A time before 1970, which lists as 0 ms.
  set_modified(tables / "ancient.wav", -5000);

  Json listed = result_of("storage_local_list", {{"kind", "table"}});
  // old.WAV, short.wav, fake.wav and ancient.wav; the upper-case extension still counts.
  ASSERT_EQ(listed.size(), 4u);
  // short.wav and fake.wav share a time: they keep the listing's order between them.
  std::set<std::string> newest = {listed[0]["file_name"], listed[1]["file_name"]};
  EXPECT_EQ(newest, (std::set<std::string>{"fake.wav", "short.wav"}));
  EXPECT_EQ(listed[2]["file_name"], "old.WAV");
  // 2000 s set above, times 1000, gives 2000000 ms.
  EXPECT_EQ(listed[2]["modified_ms"], 2000000);
  EXPECT_EQ(listed[2]["path"], (tables / "old.WAV").string());
  EXPECT_EQ(listed[2]["importable"], true);
  EXPECT_EQ(listed[2]["note"], "wavetable 2×2048 → 64×128");
  EXPECT_EQ(listed[2]["converted"], true);
  EXPECT_EQ(listed[3]["file_name"], "ancient.wav");
  EXPECT_EQ(listed[3]["modified_ms"], 0);
  EXPECT_EQ(listed[3]["note"], "accepted as-is");
  EXPECT_EQ(listed[3]["converted"], false);
  for (const auto& entry : listed) {
    if (entry["file_name"] == "fake.wav") {
      // The whole entry is compared as text, so its members must come in this order and with these
      // values.
      EXPECT_EQ(entry.dump(), Json({{"file_name", "fake.wav"},
                                    {"path", (tables / "fake.wav").string()},
                                    {"size", 9},
                                    {"modified_ms", 3000000},
                                    {"channels", 0},
                                    {"sample_rate", 0},
                                    {"bits", 0},
                                    {"frames", 0},
                                    {"importable", false},
                                    {"note", "not a RIFF/WAVE file"},
                                    {"f0", nullptr},
                                    {"converted", false}})
                                  .dump());
    }
    if (entry["file_name"] == "short.wav") {
      // 1000 frames is neither an accepted length nor whole 2048-sample cycles, so the default
      // method cannot import it.
      EXPECT_EQ(entry["importable"], false);
      EXPECT_EQ(entry["frames"], 1000);
    }
  }

  // The method decides for tables; an unknown one fails even a sample listing.
  Json sliced = result_of("storage_local_list", {{"kind", "table"}, {"method", "slice"}});
  // Under the slice method the same 1000 samples become convertible, so its note changes.
  for (const auto& entry : sliced) {
    if (entry["file_name"] == "short.wav") {
      EXPECT_EQ(entry["note"], "sliced 1000smp → 64×128");
    }
  }
  // The method is checked before the kind is used, so a sample listing fails on it too; method
  // names are case sensitive.
  EXPECT_EQ(error_of("storage_local_list", {{"kind", "sample"}, {"method", "Auto"}}),
            "unknown table method 'Auto'");
  // Kinds are case sensitive as well.
  EXPECT_EQ(error_of("storage_local_list", {{"kind", "Sample"}}), "unknown storage kind: Sample");
}

TEST_F(LocalFolders, SampleListCarriesThePitch) {
  // One second of a 440 Hz tone at 48 kHz, long enough for a pitch to be found.
  write_bytes(library() / "samples" / "a440.wav", sine_wav(48000, 48000, 440.0f));
  Json listed = result_of("storage_local_list", {{"kind", "sample"}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["importable"], true) << listed[0].dump();
  ASSERT_TRUE(listed[0]["f0"].is_number_float()) << listed[0].dump();
  // The pitch found may be off by up to 2 Hz.
  EXPECT_NEAR(listed[0]["f0"].get<double>(), 440.0, 2.0);
  EXPECT_EQ(listed[0]["converted"], true);
}

// Recordings at slow rates are stretched to 24 kHz for the Pitch method, and keep their note.
TEST_F(LocalFolders, TableListByPitchKeepsTheNoteOfSlowRecordings) {
  // 4000 Hz and 7999 Hz both lie below 24 kHz; each file holds ten seconds, 10 × rate frames.
  for (const std::uint32_t rate : {4000u, 7999u}) {
    write_bytes(library() / "tables" / (std::to_string(rate) + ".wav"), sine_wav(10 * rate, rate));
  }
  const Json listed = result_of("storage_local_list", {{"kind", "table"}, {"method", "pitch"}});
  ASSERT_EQ(listed.size(), 2u);
  for (const auto& entry : listed) {
    SCOPED_TRACE(entry.dump());
    EXPECT_EQ(entry["importable"], true);
    // Both rates must give the same note, so the stretch keeps the pitch whatever the rate was.
    EXPECT_EQ(entry["note"], "pitch 220.00Hz, 64 cycles → 64×128");
    EXPECT_EQ(entry["f0"], 220.0);
  }
}

// The pane counts the files as they are checked, from none of them to all; a folder
// without files says so at once.
TEST_F(LocalFolders, AListingSaysHowManyOfItsFilesAreChecked) {
  // Keeps only the listing-progress payloads, in the order they were sent, and drains the log each
  // time it is called.
  const auto steps = [this] {
    std::vector<std::string> payloads;
    for (const auto& [name, payload] : events_.take()) {
      if (name == LISTING_PROGRESS_EVENT) payloads.push_back(payload.dump());
    }
    return payloads;
  };
  // Drops events sent while the fixture was set up, so only this listing's steps are counted.
  events_.take();
  ASSERT_EQ(result_of("storage_local_list", {{"kind", "table"}}), Json::array());
  // An empty folder sends a single step, 0 of 0, and nothing after it.
  EXPECT_EQ(steps(), std::vector<std::string>{R"({"kind":"table","done":0,"total":0})"});

  for (int n = 0; n < 3; ++n) {
    write_bytes(library() / "samples" / ("take " + std::to_string(n) + ".wav"), sine_wav(4800));
  }
  // A file that is not audio is still one checked file, so the total is four.
  write_text(library() / "samples" / "fake.wav", "not audio");
  ASSERT_EQ(result_of("storage_local_list", {{"kind", "sample"}}).size(), 4u);
  std::vector<std::string> expected;
  // Five steps for four files: one before any is checked and one after each.
  for (int done = 0; done <= 4; ++done) {
    expected.push_back(R"({"kind":"sample","done":)" + std::to_string(done) + R"(,"total":4})");
  }
  EXPECT_EQ(steps(), expected);
}

// A piece still under way when its listing stopped waiting (the program's end) reaches no
// sink: the window's may be gone.
TEST(ListingProgressEvents, NoneOnceTheListingEnded) {
  EventLog events;
  // Creating the progress sends the first step, done 0 of 2.
  ListingProgress progress(events, "table", 2);
  // Sends done 1 of 2.
  progress.file_checked();
  progress.end();
  // Comes after end(), so it sends nothing and the log holds only two events.
  progress.file_checked();
  std::vector<std::string> sent;
  for (const auto& [name, payload] : events.take()) sent.push_back(name + " " + payload.dump());
  EXPECT_EQ(sent, (std::vector<std::string>{
                      R"(storage://listing-progress {"kind":"table","done":0,"total":2})",
                      R"(storage://listing-progress {"kind":"table","done":1,"total":2})"}));
}

// A listing shows what the file truly is: a fmt chunk too short for its fields shows no
// fields at all, and a float file of NaN keeps its header but is no sample.
TEST_F(LocalFolders, ListShowsWhyAnUntrueFileCannotBeImported) {
  const fs::path samples = library() / "samples";
  fs::create_directories(samples);
  fixture::Bytes stub_fmt = fixture::fmt_body({});
  // A fmt chunk of 2 bytes, where its fields need at least 16.
  stub_fmt.resize(2);
  write_bytes(samples / "stub.wav",
              fixture::Riff().chunk("fmt ", stub_fmt).data(fixture::Bytes(4096, 0x40)).bytes());
  // Format 3 is IEEE float; the 4096 frames are all NaN, so the header is valid but the samples
  // are not.
  write_bytes(samples / "nan.wav",
              fixture::wav_file({.format = 3, .rate = 22050, .bits = 32},
                                std::vector<float>(4096, std::numeric_limits<float>::quiet_NaN())));

  const Json listed = result_of("storage_local_list", {{"kind", "sample"}});
  ASSERT_EQ(listed.size(), 2u);
  for (const auto& entry : listed) {
    SCOPED_TRACE(entry.dump());
    EXPECT_EQ(entry["importable"], false);
    EXPECT_EQ(entry["f0"], nullptr);
    if (entry["file_name"] == "stub.wav") {
      EXPECT_EQ(entry["note"], "fmt chunk too short (2 bytes, need ≥16)");
      // The short chunk yields no fields, so channels, rate and bits all list as 0.
      EXPECT_EQ(entry["channels"], 0);
      EXPECT_EQ(entry["sample_rate"], 0);
      EXPECT_EQ(entry["bits"], 0);
    } else {
      EXPECT_EQ(entry["note"], "holds samples that are not numbers (NaN or infinity)");
      // The NaN file's header is read in full, though the file still cannot be imported.
      EXPECT_EQ(entry["channels"], 1);
      EXPECT_EQ(entry["sample_rate"], 22050);
      EXPECT_EQ(entry["bits"], 32);
      EXPECT_EQ(entry["frames"], 4096);
    }
  }
}

// Every listing, and the trial conversion of every dropped file, draws on the program's
// one budget: while others hold all of it, none converts a file, however many overlap;
// given back, each answers in full.
TEST_F(LocalFolders, OverlappingListingsAndDropsDrawOnOneMemoryBudget) {
  for (int n = 0; n < 3; ++n) {
    write_bytes(library() / "samples" / ("take " + std::to_string(n) + ".wav"), sine_wav(4800));
  }
  write_bytes(base_ / "desktop" / "dropped.wav", sine_wav(4800));
  // Held after the files are written, so every conversion that follows finds the budget drawn.
  HeldBudget budget;
  auto dropped = std::async(std::launch::async, [this] {
    const std::vector<DropItem> items = {{(base_ / "desktop" / "dropped.wav").string(), "sample"}};
    return import_dropped(app_, items, std::nullopt);
  });
  // The drop has not answered within 300 ms, which shows it waits for the budget instead of
  // converting without it.
  EXPECT_EQ(dropped.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  std::vector<std::future<Result<std::vector<LocalWavEntry>>>> listings;
  // Six listings at once; none may get around the held budget either.
  for (int n = 0; n < 6; ++n) {
    listings.push_back(std::async(
        std::launch::async, [this] { return storage_local_list(app_, "sample", std::nullopt); }));
  }
  for (auto& listing : listings) {
    EXPECT_EQ(listing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  }
  // Once the budget is given back, the drop and all six listings can take their turns.
  EXPECT_TRUE(budget.release());
  for (auto& listing : listings) {
    auto listed = listing.get();
    ASSERT_TRUE(listed) << listed.error();
    // Three takes each; every listing sees the same folder and converts every file.
    ASSERT_EQ(listed->size(), 3u);
    for (const auto& entry : *listed) EXPECT_TRUE(entry.importable) << entry.note;
  }
  auto results = dropped.get();
  ASSERT_TRUE(results) << results.error();
  ASSERT_EQ(results->size(), 1u);
  EXPECT_TRUE((*results)[0].ok) << (*results)[0].note;
  // rfind at position 0 checks that the note starts with "normalized".
  EXPECT_EQ((*results)[0].note.rfind("normalized", 0), 0u) << (*results)[0].note;
}

class DroppedFiles : public DriveTest {
 protected:
  // A folder outside the library, standing for where a user drops files from.
  fs::path outside(const std::string& name) const { return base_ / "desktop" / name; }
  // The method defaults to "auto", which the listings also accept.
  Json drop(const Json& items, Json method = "auto") {
    return result_of("import_dropped", {{"items", items}, {"method", method}});
  }
  static Json item(const fs::path& path, const std::string& kind) {
    return {{"path", path.string()}, {"kind", kind}};
  }
};

TEST_F(DroppedFiles, EachKindIsCheckedAndCopiedUnderAFreeName) {
  // A preset must be exactly 256 bytes, so the 255-byte file below is refused.
  const Bytes preset(256, 7);
  write_bytes(outside("Lead Tone.VPS"), preset);
  write_bytes(outside("short.vps"), Bytes(255, 1));
  write_bytes(outside("My Loop.WAV"), sine_wav(4096));
  write_bytes(outside("odd.wav"), sine_wav(1000));
  write_text(outside("text.wav"), "hello");
  fs::create_directories(outside("folder"));

  // Results come in the order of the items, one for each, failed or not.
  Json results = drop(Json::array(
      {item(outside("folder"), "preset"), item(outside("Lead Tone.VPS"), "synth"),
       item(outside("Lead Tone.VPS"), "preset"), item(outside("Lead Tone.VPS"), "preset"),
       item(outside("short.vps"), "preset"), item(outside("My Loop.WAV"), "table"),
       item(outside("odd.wav"), "table"), item(outside("text.wav"), "sample"),
       item(outside("gone.wav"), "sample"), item(outside("folder").string() + "/", "sample"),
       item(outside("folder") / "..", "sample")}));
  const std::vector<std::string> expected = {
      R"j({"file_name":"folder","kind":"preset","ok":false,"saved":null,"note":"folders can't be imported"})j",
      R"j({"file_name":"Lead Tone.VPS","kind":"synth","ok":false,"saved":null,"note":"unknown drop kind: synth"})j",
      R"j({"file_name":"Lead Tone.VPS","kind":"preset","ok":true,"saved":"Lead Tone.vps","note":""})j",
      R"j({"file_name":"Lead Tone.VPS","kind":"preset","ok":true,"saved":"Lead Tone (1).vps","note":""})j",
      R"j({"file_name":"short.vps","kind":"preset","ok":false,"saved":null,"note":"not a preset (.vps must be exactly 256 bytes, got 255)"})j",
      R"j({"file_name":"My Loop.WAV","kind":"table","ok":true,"saved":"My Loop.wav","note":"wavetable 2×2048 → 64×128"})j",
      R"j({"file_name":"odd.wav","kind":"table","ok":true,"saved":"odd.wav","note":"copied — not importable yet: length 1000: accepts exactly 8192/16384 samples or 2048×N wavetables (choose Slice or Pitch to convert any audio)"})j",
      R"j({"file_name":"text.wav","kind":"sample","ok":false,"saved":null,"note":"not a valid WAV: not a RIFF/WAVE file"})j",
      R"j({"file_name":"gone.wav","kind":"sample","ok":false,"saved":null,"note":"source not found: No such file or directory (os error 2)"})j",
      R"j({"file_name":"folder","kind":"sample","ok":false,"saved":null,"note":"folders can't be imported"})j",
      R"j({"file_name":")j" + (outside("folder") / "..").string() +
          R"j(","kind":"sample","ok":false,"saved":null,"note":"folders can't be imported"})j",
  };
  ASSERT_EQ(results.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(results[i].dump(), expected[i]);
  // Presets go to the library's top folder; the copy holds the same bytes as the source.
  EXPECT_EQ(read_bytes(library() / "Lead Tone (1).vps"), preset);
  EXPECT_EQ(read_bytes(library() / "tables" / "My Loop.wav"), read_bytes(outside("My Loop.WAV")));
  // Neither sample item succeeded, so nothing landed in the samples folder.
  EXPECT_EQ(names_in(library() / "samples"), std::set<std::string>());

  // A file already in the destination folder is not copied again; elsewhere it is.
  Json again = drop(Json::array({item(library() / "tables" / "My Loop.wav", "table"),
                                 item(library() / "tables" / "My Loop.wav", "sample")}));
  // The same file dropped as a table would only copy onto itself, so it fails.
  EXPECT_EQ(again[0]["note"], "already in the library");
  EXPECT_EQ(again[0]["ok"], false);
  // Dropped as a sample it goes to another folder and keeps its name there.
  EXPECT_EQ(again[1]["saved"], "My Loop.wav");
  EXPECT_EQ(names_in(library() / "tables"), (std::set<std::string>{"My Loop.wav", "odd.wav"}));
}

// A file its owner alone may read stays so in the library, whatever the umask lets
// new files be, for every kind that is copied.
TEST_F(DroppedFiles, ACopyIsReadableByItsOwnerAlone) {
  // 022 would leave new files readable by group and others; the copies must keep 0600 all the
  // same.
  const mode_t umask_before = ::umask(022);
  write_bytes(outside("mine.vps"), Bytes(256, 7));
  write_bytes(outside("mine.wav"), sine_wav(4096));
  // Eight header bytes and 1024 payload bytes, so the firmware check reads it as a 1 KB image.
  Bytes image = {0x87, 0x77, 0xEF, 0xFC, 0xF0, 0, 0, 0};
  image.resize(8 + 1024, 5);
  write_bytes(outside("mine.bin"), image);
  for (const char* name : {"mine.vps", "mine.wav", "mine.bin"}) {
    // Each source is owner read and write only, 0600.
    fs::permissions(outside(name), fs::perms::owner_read | fs::perms::owner_write);
  }
  // The same WAV goes as a sample and as a table, so both copying paths are checked.
  Json results = drop(
      Json::array({item(outside("mine.vps"), "preset"), item(outside("mine.wav"), "sample"),
                   item(outside("mine.wav"), "table"), item(outside("mine.bin"), "firmware")}));
  ::umask(umask_before);
  const fs::path copies[] = {library() / "mine.vps", library() / "samples" / "mine.wav",
                             library() / "tables" / "mine.wav",
                             library() / "firmware" / "mine.bin"};
  for (const fs::path& copy : copies) {
    SCOPED_TRACE(copy.string());
    ASSERT_TRUE(fs::exists(copy)) << results.dump();
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
}

// Whether some descriptor of this process has `path` open.
bool is_open_here(const fs::path& path) {
  // With the error_code overloads an unreadable /proc gives an empty loop and false, not an
  // exception.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    std::error_code link_error;
    // A descriptor whose link cannot be read gives an empty path, which never equals path.
    if (fs::read_symlink(entry.path(), link_error) == path) return true;
  }
  return false;
}

// The verdict describes the file that was copied: another file renamed over the dropped
// path once it is open changes neither.
TEST_F(DroppedFiles, TheTrialConvertsTheFileThatIsCopied) {
  const fs::path path = outside("take.wav");
  // 4800 frames at 22050 Hz of a 440 Hz tone, which the drop's note reports as f0 440.00Hz.
  const Bytes tone = sine_wav(4800, 22050, 440.0f);
  write_bytes(path, tone);
  // A stereo float file of zeros: 8 bytes a frame, two channels of 4 bytes, times 4800 frames.
  write_bytes(outside("other.wav"),
              fixture::Riff()
                  .fmt({.format = 3, .channels = 2, .rate = 22050, .bits = 32})
                  .data(Bytes(8 * 4800))
                  .bytes());
  // The budget held, so the drop opens its file and then waits for its trial.
  HeldBudget budget;
  // The drop runs on its own thread because it blocks on the held budget.
  auto dropped = std::async(std::launch::async, [&] {
    return import_dropped(app_, {{path.string(), "sample"}}, std::nullopt);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls until the drop has the file open; the 20 s limit only keeps the test from hanging.
  while (!is_open_here(path) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The rename replaces the name, but the drop's open descriptor still reaches the tone's bytes.
  fs::rename(outside("other.wav"), path);
  EXPECT_TRUE(budget.release());
  auto results = dropped.get();
  ASSERT_TRUE(results) << results.error();
  ASSERT_EQ(results->size(), 1u);
  // The verdict is the tone's, not that of the stereo file now at the path.
  EXPECT_EQ((*results)[0].note, "normalized・f0 440.00Hz");
  // The copy also holds the tone, so verdict and copy come from the same opened file.
  EXPECT_EQ(read_bytes(library() / "samples" / "take.wav"), tone);
}

TEST_F(DroppedFiles, FirmwareIsCopiedFirstAndCheckedAfterWithItsSidecar) {
  Bytes image = {0x87, 0x77, 0xEF, 0xFC, 0xF0, 0, 0, 0};
  // 4096 payload bytes, reported as 4 KB below.
  image.resize(8 + 4096, 3);
  Bytes wrong_magic = image;
  wrong_magic[0] = 0x00;
  write_bytes(outside("fw.bin"), image);
  // The sidecar is named without .bin, yet it is found and copied as fw.bin.sha256.
  write_text(outside("fw.sha256"), sha256_hex(image) + "  fw.bin\n");
  write_bytes(outside("plain.BIN"), image);
  write_bytes(outside("broken.bin"), wrong_magic);
  // A sidecar that is no hash; the bad magic is reported first.
  write_text(outside("broken.bin.sha256"), "whatever");
  write_bytes(outside("mismatch.bin"), image);
  // 64 'a's has the form of a hash but cannot match, so the note shows both first 8 hex digits.
  write_text(outside("mismatch.bin.sha256"), std::string(64, 'a'));

  Json results = drop(Json::array(
      {item(outside("fw.bin"), "firmware"), item(outside("plain.BIN"), "firmware"),
       item(outside("broken.bin"), "firmware"), item(outside("mismatch.bin"), "firmware")}));
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0]["note"], "firmware update image (4 KB), sha256 OK ✓, sha256 sidecar copied");
  EXPECT_EQ(results[1]["saved"], "plain.bin");
  EXPECT_EQ(results[1]["note"], "firmware update image (4 KB)");
  // Firmware is copied before it is checked, so even an invalid image is ok and saved.
  EXPECT_EQ(results[2]["ok"], true);
  EXPECT_EQ(results[2]["note"],
            "copied — invalid: bad magic (00 77 EF FC ≠ 87 77 EF FC), sha256 sidecar copied");
  EXPECT_EQ(results[3]["note"], "copied — sha256 mismatch (sidecar aaaaaaaa… ≠ file " +
                                    sha256_hex(image).substr(0, 8) + "…), sha256 sidecar copied");
  const fs::path firmware = library() / "firmware";
  // Seven files: four images and three sidecars; plain.BIN had none and is lowercased.
  EXPECT_EQ(names_in(firmware),
            (std::set<std::string>{"broken.bin", "broken.bin.sha256", "fw.bin", "fw.bin.sha256",
                                   "mismatch.bin", "mismatch.bin.sha256", "plain.bin"}));
  EXPECT_EQ(read_bytes(firmware / "fw.bin.sha256"), read_bytes(outside("fw.sha256")));

  // The copy is listed with its sidecar found beside it.
  Json listed = result_of("storage_fw_local_list");
  // Sidecars are not listed as images, leaving four entries.
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[1]["detail"], "firmware update image (4 KB), sha256 OK ✓");
}

TEST_F(DroppedFiles, TheSidecarGoesBesideTheCopyWhateverBytesTheDataFolderIsNamedWith) {
  // Such a folder reads with replacement characters in every answered path.
  data_home_ = base_ / "data\xff";
  // Points the data folder, and so the library, at the oddly named folder.
  environment_.set("XDG_DATA_HOME", data_home_.string());
  Bytes image = {0x87, 0x77, 0xEF, 0xFC, 0xF0, 0, 0, 0};
  image.resize(8 + 1024, 5);
  write_bytes(outside("fw.bin"), image);
  write_text(outside("fw.bin.sha256"), sha256_hex(image) + "\n");

  Json results = drop(Json::array({item(outside("fw.bin"), "firmware")}));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["ok"], true) << results[0].dump();
  EXPECT_EQ(results[0]["note"], "firmware update image (1 KB), sha256 OK ✓, sha256 sidecar copied");
  // The sidecar sits beside the copy despite the folder's name.
  EXPECT_EQ(names_in(library() / "firmware"), (std::set<std::string>{"fw.bin", "fw.bin.sha256"}));
}

// Whatever the dropped file was called, its copy is one the library lists and can
// rename and delete, also when the same name comes twice.
TEST_F(DroppedFiles, ACopyGetsANameTheLibraryCanManage) {
  struct Case {
    std::string dropped, saved;
  };
  // 250 bytes, cut to LOCAL_STEM_MAX_BYTES in the saved name.
  const std::string long_stem(250, 'n');
  const std::vector<Case> cases = {
      {"Lead Tone.vps", "Lead Tone.vps"},
      {"..vps", "_.vps"},
      {".vesparo-1234.tmp.vps", "_vesparo-1234_tmp.vps"},
      {"bell\x07\x1b[2J.vps", "bell___2J.vps"},
      {"two\nlines.vps", "two_lines.vps"},
      {"\xE2\x80\xAE"
       "evil.vps",
       "_evil.vps"},
      {long_stem + ".vps", std::string(LOCAL_STEM_MAX_BYTES, 'n') + ".vps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    write_bytes(outside(c.dropped), Bytes(256, 3));
    // The second drop of the same file gets " (1)" before ".vps"; substr drops the last four
    // characters, ".vps".
    for (const std::string& saved : {c.saved, c.saved.substr(0, c.saved.size() - 4) + " (1).vps"}) {
      Json results = drop(Json::array({item(outside(c.dropped), "preset")}));
      ASSERT_EQ(results[0]["saved"], saved) << results.dump();
    }
    Json listed = result_of("library_list");
    ASSERT_EQ(listed.size(), 2u);
    // Renaming proves the saved name is one the library can address.
    Answer renamed =
        call("library_rename", {{"fileName", c.saved}, {"vps", Bytes(256, 4)}, {"name", "kept"}});
    ASSERT_TRUE(renamed.ok) << renamed.error();
    const std::string numbered = c.saved.substr(0, c.saved.size() - 4) + " (1).vps";
    Answer deleted = call("library_delete", {{"fileName", numbered}});
    ASSERT_TRUE(deleted.ok) << deleted.error();
    ASSERT_TRUE(call("library_delete", {{"fileName", "kept.vps"}}).ok);
    // The library is empty again, so each case starts from nothing.
    EXPECT_EQ(result_of("library_list"), Json::array());
  }

  // A WAV named like a companion file would be passed over by the listing.
  write_bytes(outside("._take.wav"), sine_wav(8192));
  Json wav = drop(Json::array({item(outside("._take.wav"), "table")}));
  // The leading dot becomes an underscore, so the "._" rule of the listing no longer skips it.
  EXPECT_EQ(wav[0]["saved"], "__take.wav");
  Json tables = result_of("storage_local_list", {{"kind", "table"}});
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0]["file_name"], "__take.wav");
}

TEST_F(DroppedFiles, OnlyTheLibraryAndTheMethodFailTheWholeCall) {
  write_bytes(outside("a.vps"), Bytes(256, 1));
  // An unknown method fails the whole call before any file is copied.
  EXPECT_EQ(error_of("import_dropped",
                     {{"items", Json::array({item(outside("a.vps"), "preset")})}, {"method", "x"}}),
            "unknown table method 'x'");
  EXPECT_FALSE(fs::exists(library() / "a.vps"));
  // No items, no results, and no error.
  EXPECT_EQ(drop(Json::array()), Json::array());

  // The argument record refuses a member given twice, like every other record.
  Answer twice = call("import_dropped",
                      Json::parse(R"({"items":[{"path":"/a","kind":"preset"}],"method":"auto"})"));
  // The call succeeds though its one item fails; item failures only show in the results.
  EXPECT_TRUE(twice.ok) << twice.error();
  Answer duplicate =
      call_text("import_dropped", R"({"items":[{"path":"/a","kind":"preset","kind":"table"}]})");
  ASSERT_FALSE(duplicate.ok);
  EXPECT_NE(duplicate.error().find("duplicate field `kind`"), std::string::npos)
      << duplicate.error();
}

}  // namespace
}  // namespace vesparo::testing

namespace vesparo::testing {
namespace {

// PATH holds only an empty bin folder, so no xdg-open is found until a test writes one there.
class RevealFolders : public DriveTest {
 protected:
  // The fixture puts PATH back when the test ends.
  void SetUp() override {
    // Stops here if the base fixture's setup failed, before PATH is touched.
    ASSERT_NO_FATAL_FAILURE(DriveTest::SetUp());
    bin_ = base_ / "bin";
    fs::create_directories(bin_);
    environment_.set("PATH", bin_.string());
  }
  fs::path bin_;
};

TEST_F(RevealFolders, ShowTheLocalFoldersCreatingThemFirst) {
  // Firmware has its own reveal command, so this one refuses the kind.
  EXPECT_EQ(error_of("storage_local_reveal", {{"kind", "firmware"}}),
            "unknown storage kind: firmware");
  // The refused call created no folder.
  EXPECT_FALSE(fs::exists(library()));
  EXPECT_EQ(error_of("storage_fw_local_reveal"),
            "xdg-open failed: No such file or directory (os error 2)");
  // The folder is made before xdg-open is tried, so it exists even though the call failed.
  EXPECT_TRUE(fs::is_directory(library() / "firmware"));

  // A script that exits 0 stands in for xdg-open, and the reveal answers with the folder's path.
  write_text(bin_ / "xdg-open", "#!/bin/sh\nexit 0\n");
  fs::permissions(bin_ / "xdg-open", fs::perms(0755));
  EXPECT_EQ(result_of("storage_local_reveal", {{"kind", "sample"}}),
            (library() / "samples").string());
  EXPECT_EQ(result_of("storage_fw_local_reveal"), (library() / "firmware").string());
}

}  // namespace
}  // namespace vesparo::testing
