// UTF-8 with each byte of an invalid sequence kept as a lone surrogate.
#include "FileNameCodec.h"

namespace {

// Only bytes from 0x80 up are escaped, since ASCII is decoded directly, so escapes fill U+DC80 to
// U+DCFF: byte 0xE9 becomes U+DCE9. Decoding rejects encoded surrogates, so valid input never
// yields one of these.
constexpr ushort kEscapeBase = 0xDC00;
// A MIB number of no registered coding.
constexpr int kMib = -0x4B46;

bool isContinuation(uchar b) {
    return (b & 0xC0) == 0x80;
}

// The number of continuation bytes a lead byte asks for; -1 for a byte that leads nothing.
int continuationCount(uchar lead) {
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and a lead above 0xF4 would pass
    // U+10FFFF, so all of these count as leading nothing.
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return -1;
}

// Writes one code point as one to four bytes; U+20AC gives E2 82 AC. It does not check for
// surrogates, so the caller has to sort them out first.
void appendUtf8(QByteArray* out, uint code) {
    if (code < 0x80) {
        out->append(char(code));
    } else if (code < 0x800) {
        out->append(char(0xC0 | (code >> 6)));
        out->append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->append(char(0xE0 | (code >> 12)));
        out->append(char(0x80 | ((code >> 6) & 0x3F)));
        out->append(char(0x80 | (code & 0x3F)));
    } else {
        out->append(char(0xF0 | (code >> 18)));
        out->append(char(0x80 | ((code >> 12) & 0x3F)));
        out->append(char(0x80 | ((code >> 6) & 0x3F)));
        out->append(char(0x80 | (code & 0x3F)));
    }
}

}  // namespace

bool FileNameCodec::installForUtf8Locale() {
    QTextCodec* current = QTextCodec::codecForLocale();
    if (current && current->mibEnum() == kMib) return true;
    // 106 is the registered MIB number of UTF-8. Under any other coding the locale's codec stays
    // as it is, and the check above keeps a repeated call from replacing the codec with itself.
    if (!current || current->mibEnum() != 106) return false;
    // Codecs register themselves on construction and live as long as the process.
    static FileNameCodec* codec = new FileNameCodec;
    QTextCodec::setCodecForLocale(codec);
    return true;
}

QByteArray FileNameCodec::name() const {
    return QByteArrayLiteral("X-UTF-8-Exact-Names");
}

int FileNameCodec::mibEnum() const {
    return kMib;
}

QString FileNameCodec::convertToUnicode(const char* in, int length, ConverterState* state) const {
    // A sequence cut by the end of the previous piece of a stream waits in the state.
    QByteArray bytes;
    // The waiting bytes are packed into one word, the first in the lowest eight bits. At most
    // three can wait (a lead and two continuations), so they fit, and they go in front of the new
    // input.
    if (state && state->remainingChars > 0) {
        for (int i = 0; i < state->remainingChars; ++i)
            bytes.append(char((state->state_data[0] >> (8 * i)) & 0xFF));
        state->remainingChars = 0;
        state->state_data[0] = 0;
    }
    bytes.append(in, length);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const int n = bytes.size();
    QString out;
    out.reserve(n);
    for (int i = 0; i < n;) {
        const uchar lead = p[i];
        if (lead < 0x80) {
            out.append(QChar(ushort(lead)));
            ++i;
            continue;
        }
        const int more = continuationCount(lead);
        int valid = 0;
        // Stops at the first byte that is no continuation or at the end of the input, so the next
        // test can tell a broken sequence from one that is merely cut short.
        while (more > 0 && valid < more && i + 1 + valid < n && isContinuation(p[i + 1 + valid]))
            ++valid;
        // Without a state there is no next piece, so a cut sequence falls through and its bytes
        // are escaped one by one.
        if (more > 0 && valid < more && i + 1 + valid == n && state) {
            // Cut short by the end of this piece: the rest comes with the next one.
            for (int k = 0; k <= valid; ++k) state->state_data[0] |= uint(p[i + k]) << (8 * k);
            state->remainingChars = valid + 1;
            break;
        }
        if (more > 0 && valid == more) {
            // The mask keeps the payload bits of the lead: for E2 82 AC, more is 2, the mask is
            // 0x0F and the code grows from 0x2 to 0x82 to 0x20AC.
            uint code = lead & (0x7F >> (more + 1));
            for (int k = 1; k <= more; ++k) code = code << 6 | (p[i + k] & 0x3F);
            // The smallest code that needs each length, indexed by the number of continuations. E0
            // 80 AF decodes to 0x2F, below 0x800, so its three bytes are escaped instead.
            static const uint least[4] = {0, 0x80, 0x800, 0x10000};
            // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
            if (code >= least[more] && (code < 0xD800 || code > 0xDFFF) && code <= 0x10FFFF) {
                if (code >= 0x10000) {
                    out.append(QChar::highSurrogate(code));
                    out.append(QChar::lowSurrogate(code));
                } else {
                    out.append(QChar(ushort(code)));
                }
                i += 1 + more;
                continue;
            }
        }
        // Only the lead is escaped, and decoding resumes at the very next byte, so a good
        // character after a broken lead survives: C3 41 gives U+DCC3 and "A".
        out.append(QChar(ushort(kEscapeBase + lead)));
        ++i;
    }
    return out;
}

QByteArray FileNameCodec::convertFromUnicode(const QChar* in, int length,
                                             ConverterState* state) const {
    QByteArray out;
    out.reserve(length * 3);
    ushort pendingHigh = 0;
    if (state && state->remainingChars > 0) {
        pendingHigh = ushort(state->state_data[0]);
        state->remainingChars = 0;
        state->state_data[0] = 0;
    }
    // The turn at -1 stands for a high surrogate kept from the previous piece; its partner is then
    // in[0], so a pair split between two pieces is joined like any other.
    for (int i = -1; i < length; ++i) {
        const ushort u = i < 0 ? pendingHigh : in[i].unicode();
        if (i < 0 && !u) continue;
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < length && QChar::isLowSurrogate(in[i + 1].unicode())) {
                appendUtf8(&out, QChar::surrogateToUcs4(u, in[i + 1].unicode()));
                ++i;
            } else if (i + 1 == length && state) {
                state->state_data[0] = u;
                state->remainingChars = 1;
            } else {
                appendUtf8(&out, QChar::ReplacementCharacter);
            }
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            // The reverse of the escape in convertToUnicode: U+DCE9 gives the single byte 0xE9.
            // The low half of a proper pair never gets here, because the branch above skips it.
            out.append(char(u - kEscapeBase));
        } else if (QChar::isLowSurrogate(u)) {
            appendUtf8(&out, QChar::ReplacementCharacter);
        } else {
            appendUtf8(&out, u);
        }
    }
    return out;
}
