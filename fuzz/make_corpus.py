#!/usr/bin/env python3
"""Writes the small seed corpora of the harnesses into fuzz/corpus/<harness>/.
Run from anywhere; existing seeds of the same name are replaced.

Apart from the tests' packet builder (tests/support/qwk_packet.h) on purpose:
each seed is a harness's own input, not a packet, and most are broken on
purpose, which that builder of sound packets does not make (README.md)."""
import io, os, struct, zipfile

here = os.path.dirname(os.path.abspath(__file__))

def put(harness, name, data):
    d = os.path.join(here, 'corpus', harness)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)

def crlf(*lines):
    return b''.join(l + b'\r\n' for l in lines)

# --- text reader: script length, script, file
text = crlf(b'Rivi yksi', b'', b'12 -5 +7', b'a,b\xe3c') + b'ei loppua'
put('fuzz_text_reader', 'lines', bytes([12]) + bytes([0, 8, 2, 3, 4, 12, 5, 1, 6, 7, 0x83, 0x48]) + text)
put('fuzz_text_reader', 'eofmark', bytes([4, 0, 0, 4, 2]) + b'A\r\nB\x1aC\r\n')
put('fuzz_text_reader', 'barecr', bytes([6, 0, 4, 3, 0x8b, 2, 4]) + b'a\rb\n\r\n\r\rc')

# --- leading lines
inf = crlf(b'MYBBS', b'My BBS', b'Sysop', b'User', b'01-15-1997,21:45:02', b'12', b'3')
put('fuzz_info_lines', 'inf', bytes([0x67]) + inf)
put('fuzz_info_lines', 'oneline', bytes([0x64]) + b'MYBBS\r\n')
put('fuzz_info_lines', 'numbers', bytes([0x0a]) + crlf(b'  -12x', b'\t+5', b'99999999999999999999', b'-', b''))

# --- area file
def area_file(lines, count_line=None, n=None, last=None):
    n = len(lines) if n is None else n
    out = str(n).encode() + b'\r\n\r\n\r\n' + b''.join(l + b'\r\n' for l in lines)
    if last is not None:
        out += str(last).encode() + b'\r\n'
    return out
good = [b'0 3 3 0 0 0 Alue 0', b'1 3 3 0 0 3 Alue 1', b'2 3 3 0 0 6 Alue 2', b'3 3 3 0 0 9 Alue 3',
        b'4 0 0 0 0 12 Alue 4', b'999 0 0 0 0 12 Alue 999']
put('fuzz_area_file', 'good', area_file(good, last=12))
put('fuzz_area_file', 'count2000000', area_file(good, n=2000000, last=12))
put('fuzz_area_file', 'negative', area_file([b'0 -3 -1 -1 -1 -5 Alue 0', b'1 3 3 0 0 -3 X'], last=-12))
put('fuzz_area_file', 'area1000', area_file([b'1000 3 3 0 0 0 Liikaa', b'-1 3 3 0 0 0 Neg', b'0 3 3 0 0 0 A'], last=12))
put('fuzz_area_file', 'missing', area_file(good[:3], n=6))
put('fuzz_area_file', 'huge', area_file([b'0 70000 99999999999999999999 0 0 40000 A'], last=99999))
put('fuzz_area_file', 'letters', b'kolme\r\n\r\n\r\nx y z\r\n')

# --- index records
def record(flags, frm, to, subj, date, area, off, lines):
    pad = lambda s, w: (s + b' ' * w)[:w]
    return (bytes([flags, 0]) + pad(frm, 25) + pad(to, 25) + pad(subj, 25) + pad(date, 8)
            + struct.pack('<hih', area, off, lines))
idx = record(0x81, b'Aku', b'Kaikki', b'Aihe', b'15.01.97', 0, 0, 3) + \
      record(0x09, b'Iines\x00roska', b'Aku', b'Re: Aihe', b'16.01.97', 0, 120, 0) + \
      record(0x81, b'X', b'Y', b'Z', b'01.01.00', 12, -1, -5)
put('fuzz_index', 'three', idx)
put('fuzz_index', 'short92', idx[:92])
put('fuzz_index', 'onebyte_over', idx + b'\x01')

# --- reply index
E = b'\xe3'
knd = crlf(b'2', b'0 1 12 0 ' + E + b'SYSOP' + E + b'Kokous' + E + b'1234    ',
           b'1 3 3 0 ' + E + b'ALL' + E + b'Kysymys' + E + b' ' * 8)
put('fuzz_reply_index', 'two', knd)
put('fuzz_reply_index', 'damaged', crlf(b'5', b'-1 1 1 0 ' + E + b'A' + E + b'B' + E + b'12345678',
                                         b'100 1 1 0 ' + E + b'x' * 300 + E + b'y' * 300 + E + b'z' * 300))
put('fuzz_reply_index', 'slot100', crlf(b'3', b'100 1 1 0 ' + E + b'A' + E + b'B' + E + b'00000001',
                                        b'7 2 65536 9 ' + E + b'A' + E + b'B' + E + b'00000002'))
put('fuzz_reply_index', 'countbig', crlf(b'99999', b'0 1 1 0 ' + E + b'A' + E + b'B' + E + b'1'))

# --- text block: offset (int32), line count (int16), file
msg = crlf(b'   1001 15.01.97 21.45', b'(0:Alue 0) Aihe                     ', b'Hei', b'>quote', b'') + b' ' * 20 + b'\r\n'
put('fuzz_text_block', 'block', struct.pack('<ih', 0, 3) + msg)
put('fuzz_text_block', 'beyond', struct.pack('<ih', 99999, 3) + msg)
put('fuzz_text_block', 'toomany', struct.pack('<ih', 0, 30000) + msg)
put('fuzz_text_block', 'negative', struct.pack('<ih', -7, -1) + msg)

# --- PKUNZIP
def zipbytes(members):
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data, attr in members:
            i = zipfile.ZipInfo(name)
            i.compress_type = zipfile.ZIP_DEFLATED
            if attr is not None:
                i.create_system = 3
                i.external_attr = attr << 16
            z.writestr(i, data)
    return b.getvalue()
put('fuzz_pkunzip', 'packet', zipbytes([('CONTROL.DAT', b'x\r\n' * 20, None), ('MESSAGES.DAT', b' ' * 256, None)]))
put('fuzz_pkunzip', 'hostile', zipbytes([('../x', b'a', None), ('/tmp/x', b'b', None), ('A/B', b'c', None),
                                          ('LINK', b'/etc/passwd', 0o120777), ('ok.txt', b'd', None)]))
put('fuzz_pkunzip', 'bomb', zipbytes([('BOMB', b'\0' * (1 << 20), None)]))
put('fuzz_pkunzip', 'empty', zipbytes([]))
put('fuzz_pkunzip', 'notzip', b'Tama ei ole ZIP-arkisto\r\n' * 3)

# --- control file
def control(lines):
    return crlf(*lines)
head = [b'Fuzz BBS', b'Helsinki', b'09-123', b'Sysop Sepi, Sysop', b'00000,FUZZ', b'01-15-1997,21:45:02',
        b'MATTI', b'', b'0', b'5']
put('fuzz_control_file', 'good', control(head + [b'2', b'0', b'Yleinen', b'1', b'Toinen', b'2', b'Kolmas',
                                                 b'HELLO', b'NEWS', b'GOODBYE']))
put('fuzz_control_file', 'otherid', control(head[:4] + [b'1,OTHER'] + head[5:] + [b'0', b'7', b'Seitseman']))
for tag, bid in [('dotdot', b'..'), ('slash', b'A/B'), ('updir', b'../X'), ('blank', b'A B'), ('none', b'')]:
    put('fuzz_control_file', 'id_' + tag, control(head[:4] + [b'1,' + bid] + head[5:] + [b'0', b'1', b'A']))
put('fuzz_control_file', 'line11_32767', control(head + [b'32767', b'0', b'A']))
put('fuzz_control_file', 'line11_neg5', control(head + [b'-5', b'0', b'A']))
put('fuzz_control_file', 'conf70000', control(head + [b'1', b'70000', b'Iso', b'-3', b'Neg']))
put('fuzz_control_file', 'nocomma', control([b'BBS', b'', b'', b'Ei pilkkua', b'Ei pilkkua', b'x']))

# --- message import: MESSAGES.DAT, 000.NDX, 001.NDX, PERSONAL.NDX split at \n--\n
def mbf(n, exp=None):
    if n == 0:
        return b'\0\0\0\0'
    bits = n.bit_length()
    m = n << (24 - bits)
    b3 = 152 - (24 - bits) if exp is None else exp
    return bytes([m & 0xff, (m >> 8) & 0xff, (m >> 16) & 0x7f, b3 & 0xff])
def ndx(*nums, conf=0):
    return b''.join(mbf(n) + bytes([conf]) for n in nums)
def header(status, num, subj, blocks, conf, blocks_text=None):
    h = (status + num.rjust(7) + b'01-15-97' + b'21:45' + b'KAIKKI'.ljust(25) + b'AKU'.ljust(25)
         + subj.ljust(25) + b' ' * 12 + b' ' * 8 + (blocks_text or str(blocks).encode()).ljust(6) + b'\xe1'
         + struct.pack('<H', conf) + b'   ')
    assert len(h) == 128, len(h)
    return h
def body(text, blocks):
    return text.ljust(128 * blocks)
dat = b'Packet header'.ljust(128)
dat += header(b' ', b'1', b'Eka', 2, 0) + body(b'Rivi 1\xe3Rivi 2\xe3', 1)
dat += header(b'*', b'2', b'Toka', 2, 1) + body(b'Yksityinen\xe3', 1)
dat += header(b'+', b'3', b'Kolmas', 1, 0)
sep = b'\n--\n'
put('fuzz_message_import', 'good', dat + sep + ndx(2, 6) + sep + ndx(4, conf=1) + sep + ndx(4))
put('fuzz_message_import', 'wrongconf', dat + sep + ndx(4) + sep + ndx(2) + sep + b'')
put('fuzz_message_import', 'exponents', dat + sep + mbf(2, 0) + b'\0' + mbf(2, 255) + b'\0' + ndx(99999) + sep + sep)
bad = b'Packet header'.ljust(128)
for blocks in [b'0', b'1', b'999999', b'abc']:
    bad += header(b' ', b'9', b'Lohkot', 0, 0, blocks_text=blocks)
put('fuzz_message_import', 'blockcounts', bad + sep + ndx(2, 3, 4, 5) + sep + sep)
put('fuzz_message_import', 'empty', sep + ndx(1) + sep + sep)
put('fuzz_message_import', 'short127', b' ' * 127 + sep + ndx(1, 2) + sep + sep)

# Today's boards: HEADERS.DAT sections for the header blocks at 0x80 and 0x180
# with values past 25 characters, one message marked UTF-8 with UTF-8 in its
# body and its values, QWKE lines at the top of another.
utf = b'Packet header'.ljust(128)
utf += header(b' ', b'1', b'Pitka aihe', 2, 0) + body('Hyvää päivää\xe3“Lainaus” – …\xe3€ ≠ ✓\xe3'.encode(), 1)
utf += header(b' ', b'2', b'Toinen', 2, 1) + body(b'To: Vastaanottaja jolla on pitka nimi\xe3Subject: ' + b'x' * 40 + b'\xe3Teksti\xe3', 1)
utf += header(b' ', b'3', b'Kolmas', 2, 0) + body(b'Hyv\x84\xe3', 1)
headers_dat = crlf(b'[80]', b'Subject: Pitk\xc3\xa4 aihe, joka ei mahdu kahteenkymmeneenviiteen',
                   b'From: Matti Meik\xc3\xa4l\xc3\xa4inen von Suurennettu', b'To: Kaikki lukijat tassa alueessa',
                   b'Utf8: true', b'[180]', b'Subject = Toinen pitk\x84 aihe joka jatkuu ja jatkuu', b'Utf8: false',
                   b'[280]', b'From: L\x84hett\x84j\x84 jonka nimi on pitka ja pitka', b'Color: blue', b'[8g]', b'To: x')
put('fuzz_message_import', 'headers_utf8', utf + sep + ndx(2, 6) + sep + ndx(4, conf=1) + sep + ndx(2) + sep + headers_dat)
put('fuzz_message_import', 'headers_descending', utf + sep + ndx(2, 6) + sep + ndx(4, conf=1) + sep + sep +
    crlf(b'[280]', b'Subject: c' * 3, b'[180]', b'Subject: b' * 3, b'[80]', b'Subject: a' * 3, b'Utf8: TRUE',
         b'[80]', b'To: toistettu osio'))

# --- HEADERS.DAT alone: MESSAGES.DAT size in blocks (2 bytes), the file
def blocks(n):
    return struct.pack('<H', n)
put('fuzz_headers_dat', 'sections', blocks(8) + headers_dat)
put('fuzz_headers_dat', 'descending', blocks(40) + b''.join(
    crlf(b'[%x]' % (i * 128), b'Subject: aihe %d' % i, b'To = vastaanottaja %d' % i) for i in range(39, 0, -1)))
put('fuzz_headers_dat', 'damaged', blocks(4) + b'[80]Subject: ei rivinvaihtoa [100]\r\n' + b'x' * 1100 + b'\r\n'
    + crlf(b'[ 100 ]', b'Subject:', b'From :  v\xe4li  ', b'[fffffffffffffffffff]', b'To: liian iso', b'[-80]', b'Utf8 = true'))

# --- UTF-8 both ways: the first byte even: UTF-8 in, odd: code page 437 in
put('fuzz_utf8', 'utf8_text', b'\0' + 'Hyvää päivää “lainaus” – … € ≠ ✓ \u00a0 \U0001F600\r\n'.encode())
put('fuzz_utf8', 'utf8_broken', b'\0' + b'\xc3\x28 \xe2\x82 \xf0\x9f\x98 \xed\xa0\x80 \xc0\xaf \xf5\x80\x80\x80 \xc3\xa4\r\n\xc3')
put('fuzz_utf8', 'cp437_all', b'\1' + bytes(range(256)))
put('fuzz_utf8', 'cp437_text', b'\1' + b'Hyv\x84\xe3p\x84iv\x84\x84 \xb3\xc4\xfe\r\n')

# --- key decoder: bytes, 0xFF a pause, 0xFE a decoded key, 0xFD and 2 bytes a character
put('fuzz_key_decoder', 'sequences', b'\x1b[A\x1b[1;5C\x1b[15~\x1bOP\x1b[[A\x1b[2;3~\x1b[24;2~\x1b[Z')
put('fuzz_key_decoder', 'alt_and_pauses', b'\x1b1\x1b0\x1bt\x1bZ\x1b\xff1\x1b\x1b\xff\x1b\xfe\x7f\x08\r\n\x00')
put('fuzz_key_decoder', 'unicode', b'\xfd\x20\xac\xe4\xf6\xfd\x25\x00\xfd\x00\xa0a\xfd\xff\xfd')

# --- KUVELO.INI
ini = crlf(b'KUVELO', b'1.0', b'/home/matti/kuvelo/PAKETIT/', b'C:\\QWK\\VASTAUS\\', b'', b'nano -w',
           b'TALLENNETUT', b'/tmp/', b'K', b'Matti Meik\x84l\x84inen', b'kotikone')
put('fuzz_config', 'good', ini)
put('fuzz_config', 'short', crlf(b'KUVELO', b'1.0', b'/x/'))
put('fuzz_config', 'long_lines', crlf(b'K' * 100, b'9' * 70, b'/' + b'a' * 80, b'b\\' * 40) + b'\x1a' + ini)

# --- help file: key count, keys, the file
helptext = crlf(*[b'Rivi %d \xb3 F1 ohje\tsarkain' % i for i in range(1, 60)]) + b'x' * 200 + b'\r\n\x01\x1b[2J'
put('fuzz_help_file', 'pages', bytes([6, 3, 3, 5, 2, 4, 0]) + helptext)
put('fuzz_help_file', 'many_lines', bytes([3, 5, 3, 1]) + b'\r\n' * 450)
put('fuzz_help_file', 'empty', bytes([2, 1, 0]))
