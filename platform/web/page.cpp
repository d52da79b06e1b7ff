#include "platform/web/page.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/core/code_page.h"
#include "platform/core/start_undos.h"
#include "platform/web/browser_keys.h"

// ---- The calls into the page's script -----------------------------------------------

// The length of the opened file's name in UTF-8, and its bytes into `to`.
EM_JS(int, tnv_page_name_length, (), { return lengthBytesUTF8(Module.tnv.fileName()); });
EM_JS(void, tnv_page_name, (char* to, int size), { stringToUTF8(Module.tnv.fileName(), to, size); });
// The opened file's length in bytes, or -1 for a new file; its bytes into `to`.
EM_JS(int, tnv_page_file_size, (), {
  const bytes = Module.tnv.fileBytes();
  return bytes ? bytes.length : -1;
});
EM_JS(void, tnv_page_file_read, (std::uint8_t* to), { HEAPU8.set(Module.tnv.fileBytes(), to); });
// Gives the page the saved file; its answer: a DOS error number, and where
// the file was not written, the name of the download that holds the bytes
// and what went wrong, in words.
EM_ASYNC_JS(int, tnv_page_save, (const std::uint8_t* bytes, int size, char* kept, char* words,
                                 int text_size), {
  const answer = await Module.tnv.save(HEAPU8.slice(bytes, bytes + size));
  stringToUTF8(answer.kept || "", kept, text_size);
  stringToUTF8(answer.words || "", words, text_size);
  return answer.code;
});
// Draws the 4,000 bytes of video memory and the cursor (1-based column and
// row, its first and last scan line, -1 for the usual shape).
EM_JS(void, tnv_page_present, (const std::uint8_t* cells, int column, int row, int start, int end), {
  Module.tnv.present(HEAPU8.slice(cells, cells + 4000), {column: column, row: row, start: start, end: end});
});
// Sleeps until the page has an event: a key (its KeyboardEvent.key and
// .code into `key` and `code`) or a paste (its text into `key`). Answers its
// flags: 1 Shift, 2 Ctrl, 4 Alt, 8 Meta, 16 a paste.
EM_ASYNC_JS(int, tnv_page_next_event, (char* key, int key_size, char* code, int code_size), {
  const event = await Module.tnv.nextEvent();
  if (event.paste !== undefined) {
    stringToUTF8(event.paste, key, key_size);
    stringToUTF8("", code, code_size);
    return 16;
  }
  stringToUTF8(event.key || "", key, key_size);
  stringToUTF8(event.code || "", code, code_size);
  return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
         (event.metaKey ? 8 : 0);
});
// Tells the page how the run ended.
EM_JS(void, tnv_page_ended, (int code, const char* out_line, const char* err_line), {
  Module.tnv.ended(code, UTF8ToString(out_line), UTF8ToString(err_line));
});
// The run's end: the program sleeps for good, its stack put away, and control
// goes back to the page with nothing thrown, so that nothing holds the ended
// instance once the page lets go of it.
EM_ASYNC_JS(void, tnv_page_rest, (), { await new Promise(() => {}); });

namespace platform {

namespace {

constexpr int kMostPaste = 4096;  // bytes of a paste taken: more than any field holds
constexpr int kMostKeyName = 64;

}  // namespace

std::string BridgePageFile::Name() const {
  std::string name(static_cast<std::size_t>(tnv_page_name_length()) + 1, '\0');
  tnv_page_name(name.data(), static_cast<int>(name.size()));
  name.pop_back();
  return name;
}

std::optional<std::string> BridgePageFile::Bytes() const {
  const int size = tnv_page_file_size();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  tnv_page_file_read(reinterpret_cast<std::uint8_t*>(bytes.data()));
  return bytes;
}

PageSaved BridgePageFile::Save(const std::string& bytes) {
  std::vector<char> kept(1024, '\0');
  std::vector<char> words(1024, '\0');
  PageSaved saved;
  saved.error = tnv_page_save(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              static_cast<int>(bytes.size()), kept.data(), words.data(),
                              static_cast<int>(kept.size()));
  saved.kept = kept.data();
  saved.words = words.data();
  return saved;
}

void PresentToPage() {
  tnv_page_present(VideoMemory.data(), Cursor.column, Cursor.row, Cursor.start_line,
                   Cursor.end_line);
}

void PageKeys::Present() { PresentToPage(); }

void PageKeys::ReadKeys(std::optional<std::chrono::milliseconds>, std::deque<std::uint8_t>& codes) {
  std::vector<char> key(kMostPaste, '\0');
  std::vector<char> code(kMostKeyName, '\0');
  const int flags = tnv_page_next_event(key.data(), kMostPaste, code.data(), kMostKeyName);
  if (flags & 16) {
    AppendPastedCodes(key.data(), codes);
    return;
  }
  const BrowserKeyEvent event{key.data(), code.data(), (flags & 1) != 0, (flags & 2) != 0,
                              (flags & 4) != 0, (flags & 8) != 0};
  AppendBrowserKeyCodes(event, codes);
}

namespace {

[[noreturn]] void LeavePage(int code, std::string_view out_line, std::string_view err_line) {
  RunStartUndos();
  std::fflush(nullptr);
  if (Pc().keyboard != nullptr) PresentToPage();  // the editor's last screen
  tnv_page_ended(code, std::string(out_line).c_str(), std::string(err_line).c_str());
  tnv_page_rest();
  std::abort();  // not reached: the instance sleeps for good
}

std::string PageStopCause(int stop) { return "stopped by the page (" + std::to_string(stop) + ")"; }

}  // namespace

ProcessEnd PageEnd() { return {LeavePage, PageStopCause}; }

}  // namespace platform

// The Unicode character of code page byte `code`, for the page's text
// copy of the screen.
extern "C" EMSCRIPTEN_KEEPALIVE int tnv_glyph(int code) {
  return static_cast<int>(platform::CodePageToUnicode(static_cast<std::uint8_t>(code)));
}
