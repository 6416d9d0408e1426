#include "platform/inflate.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "cart/zip_reader.h"

uint8_t* deflate_input = nullptr;
uint8_t* deflate_output = nullptr;
uint8_t* deflate_window = nullptr;
uint32_t deflate_input_size = 0;
uint32_t deflate_output_size = 0;

namespace {

// zlib folds every malformed-stream case into Z_DATA_ERROR; its message tells
// a broken block header or code set (2) from damaged data (1).
int deflate_data_error_code(const char* msg) {
    if (msg == nullptr) return 1;
    static const char* const code_set_errors[] = {
        "invalid block type",
        "invalid code lengths set",
        "invalid bit length repeat",
        "invalid literal/lengths set",
        "invalid distances set",
        "too many length or distance symbols",
        "invalid code -- missing end-of-block",
    };
    for (const char* e : code_set_errors) {
        if (strcmp(msg, e) == 0) {
            if (zip_message_stream != nullptr) {
                if (strcmp(msg, "invalid literal/lengths set") == 0)
                    fputs("(incomplete l-tree)  ", zip_message_stream);
                else if (strcmp(msg, "invalid distances set") == 0)
                    fputs("(incomplete d-tree)  ", zip_message_stream);
            }
            return 2;
        }
    }
    return 1;
}

int deflate_run(z_stream* strm) {
    uint32_t filled = 0;
    bool input_done = false;
    for (;;) {
        if (strm->avail_in == 0 && !input_done) {
            if (deflate_fill_input() != 0) return 1;
            strm->next_in = deflate_input;
            strm->avail_in = deflate_input == nullptr ? 0 : deflate_input_size;
            input_done = strm->avail_in == 0;
        }
        strm->next_out = deflate_window + filled;
        strm->avail_out = DEFLATE_WINDOW_SIZE - filled;
        int ret = inflate(strm, Z_NO_FLUSH);
        filled = DEFLATE_WINDOW_SIZE - strm->avail_out;
        if (ret == Z_STREAM_END) break;
        if (ret == Z_MEM_ERROR) return 3;
        if (ret == Z_DATA_ERROR) return deflate_data_error_code(strm->msg);
        if (ret != Z_OK && ret != Z_BUF_ERROR) return 1;
        if (filled == DEFLATE_WINDOW_SIZE) {
            // A stream longer than the output buffer is damaged, not a reason
            // to write past it.
            if (deflate_flush_window(deflate_window, filled) != 0) return 1;
            filled = 0;
            continue;
        }
        // Room in the window but no way forward: the input ran out before
        // the final block.
        if (ret == Z_BUF_ERROR || (strm->avail_in == 0 && input_done)) return 1;
    }
    return deflate_flush_window(deflate_window, filled) != 0 ? 1 : 0;
}

}  // namespace

int deflate_decode() {
    if (deflate_window == nullptr) return 3;
    z_stream strm;
    memset(&strm, 0, sizeof strm);
    // Negative window bits: a bare RFC 1951 stream, no zlib or gzip wrapper.
    int ret = inflateInit2(&strm, -15);
    if (ret == Z_MEM_ERROR) return 3;
    if (ret != Z_OK) return 1;
    strm.next_in = deflate_input;
    strm.avail_in = deflate_input == nullptr ? 0 : deflate_input_size;
    int result = deflate_run(&strm);
    inflateEnd(&strm);
    return result;
}
