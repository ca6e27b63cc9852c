// The engine's clean-up of a recognised line: what the models misread on
// screens is mended, and what the screen really showed is left alone.

#include "ocr/engine/textfix.h"
#include "tests/support/testenv.h"

#include <QTest>

using namespace tessary::ocrengine;

namespace {
// The picture's round brackets written as "(" or ")", each followed by "h"
// (told half width), "f" (told full width) or "?" (not told).
std::vector<BracketWidth> bracketsOf(const QString& picture)
{
    // An odd character at the end of the picture string is dropped by the i + 1 bound, and an
    // empty string gives no brackets, which is how a row says that the picture told none.
    std::vector<BracketWidth> brackets;
    for (int i = 0; i + 1 < picture.size(); i += 2) {
        const QChar told = picture.at(i + 1);
        // The width codes are the ones the engine's BracketWidth takes here: 0 half, 1 full, -1
        // not told. "(h)?" becomes {true, 0} and {false, -1}. Whatever is not "(" counts as a
        // closing bracket and whatever is neither "h" nor "f" as not told, so a typing slip in a
        // row goes through without a complaint.
        brackets.push_back({picture.at(i) == QLatin1Char('('), told == QLatin1Char('h') ? 0 : told == QLatin1Char('f') ? 1 : -1});
    }
    return brackets;
}

// The picture's quote marks, one character each, as the quote measures
// give them.
std::vector<char> markCharsOf(const QString& shapes)
{
    // One byte for each character, so the marks keep the count and order of the string. That holds
    // for Latin-1 characters alone; the rows use marks such as "`", "'", "|", "<" and ">", which
    // all are.
    const QByteArray marks = shapes.toLatin1();
    return std::vector<char>(marks.begin(), marks.end());
}
}  // namespace

// Each function of the engine has a pair of slots here: name_data() fills a table and name() runs
// once for each row of it, Qt Test matching the two by their names. The class holds no state, so
// rows and slots do not depend on their order. Many tables set a fault beside a look-alike that
// must come back as it was read; a change to a rule should keep both kinds of row. Where a
// function is also given what the picture shows, a reading with another number of marks than the
// picture is mostly left untouched.
class TestOcrTextFix : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One call of joinCjk does many repairs: spaces, brackets, device names, shell prompts,
    // directory listings, hashes, comment marks, punctuation widths and hexadecimal numbers. A row
    // therefore checks its own repair and also that none of the others touches the line. When a
    // repair is widened, the rows that "stay" are the ones likely to fail.
    void joinCjk_data()
    {
        // QFETCH finds a column by this name and checks its type, so both must agree with the test
        // slot; a mismatch shows when the test runs, not when it is compiled.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("line");

        // The spaces between ideographs and around the full-width comma go, while the two about
        // "42" stay, because a digit stands on one side of each.
        QTest::newRow("spaces between Chinese go") << QStringLiteral("构建 完成 ， 用时 42 秒") << QStringLiteral("构建完成，用时 42 秒");
        // Both brackets turn full width because Chinese stands outside them, and the space before
        // the opening one goes with it, since a full-width bracket carries its own blank.
        QTest::newRow("brackets beside Chinese") << QStringLiteral("剪贴板 (clipboard)，同时") << QStringLiteral("剪贴板（clipboard），同时");
        // Without any ideograph in the line the brackets and the space after the comma are left as
        // code needs them.
        QTest::newRow("code keeps its brackets") << QStringLiteral("f(a, b)") << QStringLiteral("f(a, b)");
        // The "l" of "sdal" follows the disk's letter "a" and ends the name, so it can be the
        // partition's number alone. The sizes and the lone slash after it are not touched.
        QTest::newRow("a partition's number read as a letter")
            << QStringLiteral("/dev/sdal 410G 29G 381G 7% /") << QStringLiteral("/dev/sda1 410G 29G 381G 7% /");
        // Here the "l" is followed by a further digit, so "vdbl2" is read as disk "vdb" with
        // partition 12.
        QTest::newRow("a partition's number of two digits") << QStringLiteral("挂载 /dev/vdbl2 于") << QStringLiteral("挂载 /dev/vdb12 于");
        // The expected text holds a backslash and an "n", two characters; the doubled backslash is
        // the C++ literal's. The "N" is replaced, not removed, so the quoted text keeps its
        // length.
        QTest::newRow("a quoted escape's backslash read as N")
            << QStringLiteral("echo $PATH | tr : 'Nn' | grep -c ~") << QStringLiteral("echo $PATH | tr : '\\n' | grep -c ~");
        // The guard for the row above: a capital N inside quotes is not enough, as "No" and 'Nx'
        // have to survive.
        QTest::newRow("a quoted word of a capital and a letter") << QStringLiteral("按 \"No\" 或 'Nx'")
                                                                << QStringLiteral("按 \"No\" 或 'Nx'");
        // Three names where an "l" is no number: "sdb" has none, in "sdl" it is the disk's own
        // letter, and in "sdaly" a letter follows it.
        QTest::newRow("a disk's own name keeps its letters") << QStringLiteral("/dev/sdb /dev/sdl /dev/sdaly")
                                                           << QStringLiteral("/dev/sdb /dev/sdl /dev/sdaly");
        // The closing ")" tells that the opening angle bracket was a round one. Both end up full
        // width, as the brackets of a Chinese line do.
        QTest::newRow("angle bracket closed by a parenthesis")
            << QStringLiteral("剪贴板〈clipboard)，同时") << QStringLiteral("剪贴板（clipboard），同时");
        // With its own closing partner the angle bracket is real and stays. Together with the row
        // above this makes the partner the thing that decides.
        QTest::newRow("angle brackets of their own") << QStringLiteral("见〈说明〉一节") << QStringLiteral("见〈说明〉一节");
        // The same test for the double angle bracket, closed here by a full-width parenthesis. The
        // ASCII "<" and ">" around the file name are a pair of their own and stay, with the space
        // after them.
        QTest::newRow("a double angle bracket for a full-width one")
            << QStringLiteral("写到 <输出文件> 《或标准输出）。") << QStringLiteral("写到 <输出文件> （或标准输出）。");
        // The guard for double angle brackets: a matched pair is a book title and stays.
        QTest::newRow("double angle brackets of their own") << QStringLiteral("见《用户手册》一书") << QStringLiteral("见《用户手册》一书");
        // One straight quote in the line is enough to straighten all four, also the first pair,
        // which was read curly on both sides. One line is taken to use one kind of double quote.
        QTest::newRow("a straight quote straightens the line")
            << QStringLiteral("字段“保存目录”已过时，请改用“输出目录\"。") << QStringLiteral("字段\"保存目录\"已过时，请改用\"输出目录\"。");
        // With no straight quote in the line there is nothing to tell that the curly ones are
        // wrong, so they stay.
        QTest::newRow("curly quotes alone stay") << QStringLiteral("他说“好的”。") << QStringLiteral("他说“好的”。");
        // The shape name@host:path$ marks a prompt, and in its names the capital "L" is put back
        // to a small one. The command after the "$" is outside that rule.
        QTest::newRow("prompt's user read with an L") << QStringLiteral("Limits@running:~/push$ ls -l")
                                                      << QStringLiteral("limits@running:~/push$ ls -l");
        // Two spaces go here, the one inside the user's name and the one before the colon, and the
        // "L" gets small as well. The space after the "$" belongs to the command line and stays.
        QTest::newRow("prompt's names read apart") << QStringLiteral("unhand Led@editor :~/cache/seek$ cd seek")
                                                   << QStringLiteral("unhandled@editor:~/cache/seek$ cd seek");
        // "lL" is one letter seen twice and becomes a single "l", while "LL" in "canceLLed" is two
        // letters and becomes "ll". Folding each run of l and L to one letter would give
        // "canceled" and fail this row.
        QTest::newRow("prompt's l read twice") << QStringLiteral("comp lLete@canceLLed-pc:~/initial$")
                                               << QStringLiteral("complete@cancelled-pc:~/initial$");
        // Capitals other than L in the names are kept, and so is the "L" of "Ls", which stands
        // after the prompt and not in its names.
        QTest::newRow("prompt's own capitals") << QStringLiteral("Admin@BuildHost:~$ Ls") << QStringLiteral("Admin@BuildHost:~$ Ls");
        // There is an at sign and a colon, but neither a path nor a "$" follows, so "Lists" keeps
        // its capital.
        QTest::newRow("no prompt without a path") << QStringLiteral("Lists@ home: x") << QStringLiteral("Lists@ home: x");
        // A listing line begins with a file type and nine permission letters, so "L" before
        // "rwxrwxrwx" can be told to be the small "l" of a link.
        QTest::newRow("link's mode") << QStringLiteral("Lrwxrwxrwx 2 user user 96846 Jan 11 14:14 deltas.h")
                                     << QStringLiteral("lrwxrwxrwx 2 user user 96846 Jan 11 14:14 deltas.h");
        // The owner and the group after the link count are put in small letters. The month may be
        // Chinese, so the line has to be known as a listing without an English date.
        QTest::newRow("owner and group in small letters") << QStringLiteral("-rwxrwxrwx 1 user User 44614 八月 27 09:12 a.sh")
                                                          << QStringLiteral("-rwxrwxrwx 1 user user 44614 八月 27 09:12 a.sh");
        // Only the names of owner and group are lowered. "Jan" and the file name "Desktop" stand
        // further right in the same line and keep their capitals.
        QTest::newRow("a name after the listing keeps its capitals")
            << QStringLiteral("drwxr-xr-x 2 root root 4096 Jan 11 14:14 Desktop") << QStringLiteral("drwxr-xr-x 2 root root 4096 Jan 11 14:14 Desktop");
        // A mode is ten characters, here "-rwxr-xr-x". The "X" read after them is an eleventh and
        // is dropped, not turned into a separate word.
        QTest::newRow("mode with an X after it") << QStringLiteral("-rwxr-xr-xX 1 user user 57107 Jun 17 13:30 wmctrl")
                                                 << QStringLiteral("-rwxr-xr-x 1 user user 57107 Jun 17 13:30 wmctrl");
        // In the place of the owner's read permission only "r" or "-" can stand, so the "f" there
        // is an "r".
        QTest::newRow("mode with an f") << QStringLiteral("-fw------- 3 user user 94249 Sep 12 22:13 a.json")
                                        << QStringLiteral("-rw------- 3 user user 94249 Sep 12 22:13 a.json");
        // Three faults in one line: the "f" of the mode, the "l" that is the link count 1, and the
        // capital of the group. Each repair has to work while the others are still in the line or
        // already done.
        QTest::newRow("link count read as a stem") << QStringLiteral("-fw------- l user User 134749 May 1 16:16 a.h")
                                                   << QStringLiteral("-rw------- 1 user user 134749 May 1 16:16 a.h");
        // The guard for the link count: after the mode comes "ls", not a lone "l" with an owner
        // behind it, so it does not become "1s".
        QTest::newRow("a word after a mode-like one stays") << QStringLiteral("-rw-r--r-- ls -l")
                                                            << QStringLiteral("-rw-r--r-- ls -l");
        // Prose has neither a mode nor a prompt, and its capital L stays.
        QTest::newRow("a capital L of prose") << QStringLiteral("Lines matching a pattern") << QStringLiteral("Lines matching a pattern");
        // The "6" stands between a Chinese user and a Chinese host, with ":~/" and "$" further on,
        // so it is the prompt's at sign. The space inside the path is left where it was read.
        QTest::newRow("prompt's at") << QStringLiteral("张伟6开发机:~/ 项目$ git log") << QStringLiteral("张伟@开发机:~/ 项目$ git log");
        // Both characters stand for one at sign, so the line gets shorter by one. Replacing only
        // the "6" would leave an "e" at the head of the host's name.
        QTest::newRow("prompt's at read as two") << QStringLiteral("张伟6e开发机:~/项目/截图工具$ make")
                                                 << QStringLiteral("张伟@开发机:~/项目/截图工具$ make");
        // A path from the root and a "#" make a prompt just as "~/" and "$" do.
        QTest::newRow("root prompt") << QStringLiteral("张伟e开发机:/etc# ls") << QStringLiteral("张伟@开发机:/etc# ls");
        // The spaces set beside Chinese text: around the symbol, before the colon.
        QTest::newRow("prompt's at with spaces beside its Chinese")
            << QStringLiteral("显示行号6 协议 :~/ 无效的扩$ cat x.py") << QStringLiteral("显示行号@协议 :~/ 无效的扩$ cat x.py");
        // The space after the misread sign goes, the one before the colon stays. A host in Latin
        // letters is no hindrance, as the user before the "G" is Chinese.
        QTest::newRow("prompt's at on a Latin host, a space before the colon")
            << QStringLiteral("兼容的正G passwords :~/件名$ git log") << QStringLiteral("兼容的正@passwords :~/件名$ git log");
        // The host is Chinese with "-pc" at its end, so the search for the host must allow both
        // kinds of letters in one name.
        QTest::newRow("prompt's at on a host with a Latin end") << QStringLiteral("消息节6个参数-pc:~/展开对象$ ls -l")
                                                                 << QStringLiteral("消息节@个参数-pc:~/展开对象$ ls -l");
        // An ideograph can also stand for the at sign. It is taken for one because the prompt has
        // no other at sign and this is its only 人.
        QTest::newRow("prompt's at read as 人") << QStringLiteral("为空的提人递增:~/directives$ df -h")
                                                 << QStringLiteral("为空的提@递增:~/directives$ df -h");
        // As above with a mixed host. The spaces before "-pc" and after "~/" remain, so this
        // repair does not tidy the rest of the prompt.
        QTest::newRow("prompt's at read as 人, a Latin end") << QStringLiteral("消息节人个参数 -pc:~/ 展开对象$ ls")
                                                             << QStringLiteral("消息节@个参数 -pc:~/ 展开对象$ ls");
        // The prompt has its at sign already, so the 人 before it is a letter of the user's name.
        // Replacing it would give two at signs.
        QTest::newRow("a 人 of a name beside its at stays") << QStringLiteral("个人@开发机:~$ ls")
                                                          << QStringLiteral("个人@开发机:~$ ls");
        // Either 人 could be the at sign. Nothing in the line decides between them, and a wrong
        // guess would spoil a name, so the line is left as read.
        QTest::newRow("two of them: not told") << QStringLiteral("人事人开发机:~$ ls") << QStringLiteral("人事人开发机:~$ ls");
        // User Chinese, host Latin: the "e" at the change of script is the at sign and "schtasks"
        // is the host. Taking it for the host's first letter would leave a prompt without an at
        // sign.
        QTest::newRow("Chinese user on a Latin host") << QStringLiteral("显示帮助eschtasks:~/只使用索$ ls -l")
                                                      << QStringLiteral("显示帮助@schtasks:~/只使用索$ ls -l");
        // The sign was read twice, once as "G" and once rightly. The "G" is removed and nothing is
        // put in its place.
        QTest::newRow("at read with a G beside it") << QStringLiteral("图文件调G@fatal-pc:~/级配置文$ df -h")
                                                    << QStringLiteral("图文件调@fatal-pc:~/级配置文$ df -h");
        // The reverse case, a Latin user and a Chinese host: the last Latin character before the
        // ideographs is the sign.
        QTest::newRow("Latin user on a Chinese host") << QStringLiteral("rootG保密存:/etc# ls -l")
                                                      << QStringLiteral("root@保密存:/etc# ls -l");
        // With the true at sign present the "G" before it goes, also after a Latin user, so
        // "rootG" is not kept as a name.
        QTest::newRow("Latin user, G beside the at") << QStringLiteral("rootG@保密存:/etc# ls -l")
                                                     << QStringLiteral("root@保密存:/etc# ls -l");
        // The Latin user again, with a host that ends in "-pc". The hyphen and the letters after
        // the ideographs belong to the host.
        QTest::newRow("Latin user on a Chinese host with a Latin end") << QStringLiteral("rootG未指定语-pc:/etc# df -h")
                                                                      << QStringLiteral("root@未指定语-pc:/etc# df -h");
        // All Latin letters, so no change of script shows the border. The prompt is root's, told
        // by its "#" and by the name itself, and so the letter after "root" is the at sign.
        QTest::newRow("root's prompt, its at read as a letter") << QStringLiteral("rootedependency-pc:/etc# cat a.json")
                                                                << QStringLiteral("root@dependency-pc:/etc# cat a.json");
        // The same letters before "~/a$". Without the "#" the word could be any name, so it stays;
        // compare the row above, which differs from this one in path and sign.
        QTest::newRow("another user's prompt of a Latin host stays") << QStringLiteral("rootedependency-pc:~/a$ ls")
                                                                     << QStringLiteral("rootedependency-pc:~/a$ ls");
        // Two faults at once: the "a" between user and host, and a dash read before the tilde. The
        // host keeps its own first letter, so "aauto" loses one "a" to the at sign and not both.
        QTest::newRow("home's tilde read with a dash") << QStringLiteral("且不再使aauto-pc:-~/切换分支$ git log")
                                                       << QStringLiteral("且不再使@auto-pc:~/切换分支$ git log");
        // However the dash was read, as one or as two, it goes when a prompt's colon is before it
        // and the home folder after it. The rest of the line is Latin, so this does not need
        // ideographs.
        QTest::newRow("home's tilde read with two dashes") << QStringLiteral("user@local:--~/src$ ls")
                                                           << QStringLiteral("user@local:~/src$ ls");
        // A colon, a dash and a tilde also occur in a command's argument. Without user and host
        // before the colon the dash is a real one.
        QTest::newRow("a dash before a tilde elsewhere stays") << QStringLiteral("cp a.txt b:-~/x 大小")
                                                               << QStringLiteral("cp a.txt b:-~/x 大小");
        // A prompt that was read right comes back unchanged, so running the repair on a good line
        // does no harm.
        QTest::newRow("a prompt read right stays") << QStringLiteral("显示帮助@schtasks:~/只使用索$ ls")
                                                   << QStringLiteral("显示帮助@schtasks:~/只使用索$ ls");
        // The line has a colon, a path and a "$" and also a "G" before an ideograph. Still "PNG"
        // is a word of its own, and its "G" must not become an at sign.
        QTest::newRow("a capital in a word before Chinese stays") << QStringLiteral("用法：PNG文件:/tmp/a.png 大小$")
                                                                  << QStringLiteral("用法：PNG文件:/tmp/a.png 大小$");
        // Between the colon and the path of a prompt nothing stands, so the space goes. The one
        // before "echo" is the command line's.
        QTest::newRow("a space after the prompt's colon") << QStringLiteral("root@fontdir-pc: /etc# echo $PATH")
                                                          << QStringLiteral("root@fontdir-pc:/etc# echo $PATH");
        // "root@host: ~" has the beginning of a prompt, but no "$" or "#" closes it. It is a
        // sentence and keeps its spaces.
        QTest::newRow("a space after a colon elsewhere stays") << QStringLiteral("mail to: root@host: ~ is home")
                                                               << QStringLiteral("mail to: root@host: ~ is home");
        // A digit between ideographs is common. Only the path and the closing sign of a prompt
        // would make it an at sign.
        QTest::newRow("no prompt without a path") << QStringLiteral("第1章开始") << QStringLiteral("第1章开始");
        // Seven characters, all hexadecimal digits but for the "l", make an abbreviated commit
        // hash, and so the "l" is a 1.
        QTest::newRow("hash with an l") << QStringLiteral("3f2a9cl 修复") << QStringLiteral("3f2a9c1 修复");
        // Both marks of the comment are misread: "i*" opens it and "*7" closes it. The line number
        // in front and the full stop before the closing mark stay.
        QTest::newRow("a Chinese comment's marks") << QStringLiteral("68 i*不能写入索引。*7") << QStringLiteral("68 /*不能写入索引。*/");
        // The opening mark is read right and tells that the "*7" at the end closes a comment.
        // Latin words inside do not matter as long as Chinese stands there too.
        QTest::newRow("a Chinese comment's close") << QStringLiteral("80 /* EMT 陷阱 *7") << QStringLiteral("80 /* EMT 陷阱 */");
        // The closing slash may be read as two characters, "7y"; both go for one slash.
        QTest::newRow("a Chinese comment's close with a y")
            << QStringLiteral("#define X 0x08 /* 选择归档格式 *7y") << QStringLiteral("#define X 0x08 /* 选择归档格式 */");
        // The reverse of the rows above: the closing mark is right and the opening one is mended.
        QTest::newRow("a Chinese comment's open") << QStringLiteral("125 i* 本地已过时 */") << QStringLiteral("125 /* 本地已过时 */");
        // "}" is a further reading of the closing slash, mended here together with the "i" of the
        // opening one.
        QTest::newRow("a Chinese comment read with a brace") << QStringLiteral("67 i* 正在更新索引标志 *}")
                                                             << QStringLiteral("67 /* 正在更新索引标志 */");
        // "7y" stands for a slash at the opening too. The "0x08" before it is a hexadecimal number
        // read right and stays so.
        QTest::newRow("a Chinese comment read with a y") << QStringLiteral("0x08 7y* 选择归档格式 *7")
                                                          << QStringLiteral("0x08 /* 选择归档格式 */");
        // A curly quote right before the final slash is the star. The comment is known by its
        // opening mark, which was read right.
        QTest::newRow("a Chinese comment's stars read as quotes")
            << QStringLiteral("278 /*最新“/") << QStringLiteral("278 /*最新*/");
        // The same for the opening star, read as a curly quote after the slash. The closing
        // bracket in the text has no partner and is left alone.
        QTest::newRow("a Chinese comment opened with a quote")
            << QStringLiteral("44 /”注释后缺少）*/") << QStringLiteral("44 /*注释后缺少）*/");
        // Star and slash are both misread, so the closing mark holds neither of its own
        // characters. The opening mark alone makes the repair possible.
        QTest::newRow("a Chinese comment closed with a quote and a 7")
            << QStringLiteral("54 /*连接超时“7") << QStringLiteral("54 /*连接超时*/");
        // A slash and a curly quote meet here too, but the quote has its closing partner, so it is
        // a quotation after a path.
        QTest::newRow("a quotation after a slash stays") << QStringLiteral("路径 a/“b”") << QStringLiteral("路径 a/“b”");
        // "i*7" holds both "i*" and "*7". With no ideograph it is an expression and stays.
        QTest::newRow("a Latin comment stays") << QStringLiteral("x = i*7") << QStringLiteral("x = i*7");
        // Ideographs are in the line, yet nothing opens a comment before the "*7", so it is a
        // product.
        QTest::newRow("a product in a Chinese line stays") << QStringLiteral("面积 = a *7") << QStringLiteral("面积 = a *7");
        // The "l" is mended in hashes alone, not in words, and a plain number is left as it is.
        QTest::newRow("words with l stay") << QStringLiteral("fill all cells 1234567") << QStringLiteral("fill all cells 1234567");
        // "a1b2c3l" alone would pass for a hash. The extension after it makes it a file's name.
        QTest::newRow("file name with an l stays") << QStringLiteral("a1b2c3l.txt") << QStringLiteral("a1b2c3l.txt");
        // The three dots are closed up, while the space between the word and the dots stays.
        QTest::newRow("ellipsis with a gap") << QStringLiteral("正在读取 .. .完成") << QStringLiteral("正在读取 ...完成");
        // The full-width comma after two dots is the third dot. It goes with the space before it,
        // and what comes out is three plain dots, not an ellipsis character.
        QTest::newRow("ellipsis ending in a comma") << QStringLiteral("依赖关系树 .. ，完成") << QStringLiteral("依赖关系树 ...完成");
        // A small "l" that ends a word of capitals is a capital I, in "Al" as in "GUl". The
        // Chinese around it is needed, as the row with "Al Gore" shows.
        QTest::newRow("capital I read as l beside Chinese") << QStringLiteral("Al 助手 · GUl 设置") << QStringLiteral("AI 助手 · GUI 设置");
        // In "Ctrl" and "Alt" small letters stand beside the "l", and "ls" is a small word, so
        // these keep theirs in a Chinese line.
        QTest::newRow("words with a small l stay beside Chinese") << QStringLiteral("Ctrl 键和 Alt 键、ls -l")
                                                                  << QStringLiteral("Ctrl 键和 Alt 键、ls -l");
        // The same two letters as in the AI row. In an English line they may be a name and so are
        // left alone.
        QTest::newRow("capitals with l in English stay") << QStringLiteral("Al Gore") << QStringLiteral("Al Gore");
        // Three misreadings of one key: a space inside it, a doubled letter, and a capital. The
        // "+" after it and the other keys show that a chord is meant, and "ALt" is mended along
        // with it.
        QTest::newRow("key chords in a monospace face") << QStringLiteral("Ctr l+Alt+P Ctr lL+ALt+S CtrL+Alt+A")
                                                        << QStringLiteral("Ctrl+Alt+P Ctrl+Alt+S Ctrl+Alt+A");
        // No key here is joined to another by a "+". The sum at the end has one, but joins
        // numbers, so the line stays.
        QTest::newRow("no chord, no change") << QStringLiteral("Ctr l ALt 1+2") << QStringLiteral("Ctr l ALt 1+2");
        // The dots of a version stand close and number one at a time; the ellipsis repair must not
        // gather them.
        QTest::newRow("a version's dots stay") << QStringLiteral("版本 3.2.1，然后") << QStringLiteral("版本 3.2.1，然后");
        // A full-width mark's own blank, read as a space after an ASCII one.
        QTest::newRow("label's colon before a path") << QStringLiteral("保存位置: ~/图片") << QStringLiteral("保存位置：~/图片");
        // After an ideograph the question mark turns full width and swallows the space, which was
        // the mark's own blank. The brackets around "y/N" stay half width.
        QTest::newRow("question before an answer") << QStringLiteral("确定要删除吗? (y/N)") << QStringLiteral("确定要删除吗？(y/N)");
        // The other direction: between Latin options a comma read full width becomes a half-width
        // one. The space after it was read and is kept.
        QTest::newRow("comma between options") << QStringLiteral("-b， --binary 以二进制模式读取")
                                               << QStringLiteral("-b, --binary 以二进制模式读取");
        // Again half width, but without a space, since none was read. The repair changes the mark
        // and invents no room beside it.
        QTest::newRow("comma between arguments") << QStringLiteral("定义/a.h:9:int f(char *s，int n)")
                                                 << QStringLiteral("定义/a.h:9:int f(char *s,int n)");
        // A word in Latin before the comma does not decide; an ideograph follows, so the comma
        // belongs to the Chinese sentence.
        QTest::newRow("a full-width comma before Chinese stays") << QStringLiteral("请使用 apt-cdrom，通过它")
                                                                 << QStringLiteral("请使用 apt-cdrom，通过它");
        // At the line's end nothing Latin follows the comma, so there is no ground to make it half
        // width.
        QTest::newRow("a full-width comma at the end stays") << QStringLiteral("支持 Linux，") << QStringLiteral("支持 Linux，");
        // A colon with a space before it at the end of a Chinese label is a full-width one, whose
        // left blank was read as that space. The space inside "真实 GID" stays.
        QTest::newRow("a label's colon after a Latin word") << QStringLiteral("无法获取真实 GID :") << QStringLiteral("无法获取真实 GID：");
        // As above, with a closing bracket before the colon. The bracket itself keeps its width.
        QTest::newRow("a label's colon after a bracket") << QStringLiteral("fg [任务说明符] :") << QStringLiteral("fg [任务说明符]：");
        // The colon is an argument of its own and has text after it. A rule that looked only at
        // the space before it would break the command.
        QTest::newRow("a command's spaced colon stays") << QStringLiteral("echo 路径 | tr : '\\n'")
                                                        << QStringLiteral("echo 路径 | tr : '\\n'");
        // A spaced colon in a line without ideographs stays as it is.
        QTest::newRow("a spaced colon in Latin text stays") << QStringLiteral("Usage : tar") << QStringLiteral("Usage : tar");
        // No space before the colon, so nothing speaks for a full-width one, although Chinese
        // follows.
        QTest::newRow("a colon set close stays") << QStringLiteral("文件 main.c: 第 3 行") << QStringLiteral("文件 main.c: 第 3 行");
        // A prompt's colon stands right after an ideograph and still stays half width, since the
        // path belongs to it.
        QTest::newRow("a prompt's colon stays") << QStringLiteral("张伟@开发机:/etc# ls") << QStringLiteral("张伟@开发机:/etc# ls");
        // "Ox" before hexadecimal digits starts with a zero. The capitals AA after it are digits
        // and keep their case.
        QTest::newRow("a hexadecimal number's zero") << QStringLiteral("#define EXTENDED_SAP OxAA /* 扩展 */")
                                                     << QStringLiteral("#define EXTENDED_SAP 0xAA /* 扩展 */");
        // Small "o" and capital "O" both count, and a bracket or a space before the number is
        // border enough.
        QTest::newRow("a small zero in a call") << QStringLiteral("mask(ox1f, Ox0400)") << QStringLiteral("mask(0x1f, 0x0400)");
        // Each word lacks something a number has: in "Oxford" and "oxbow" letters follow that are
        // no digits, "Ox" has nothing after it, "2x" begins with another digit, and in "fox0a" the
        // "ox" is inside a word.
        QTest::newRow("words with ox stay") << QStringLiteral("Oxford oxbow Ox 2x fox0a") << QStringLiteral("Oxford oxbow Ox 2x fox0a");
        QTest::newRow("a dotted zero read as its ring and its dot")
            << QStringLiteral("258 #define COPY_VERIFY DOXx3a 272 DXx5a 276 DOxa8 281 O@xb2 274 O0x5f 273 \u00AE0x5e 259 @x3b")
            << QStringLiteral("258 #define COPY_VERIFY 0x3a 272 0x5a 276 0xa8 281 0xb2 274 0x5f 273 0x5e 259 0x3b");
        // Look-alikes of the row above. "DOXa" and "DXa" have no "x" of their own before the
        // digits, "DOXxyz" goes on with letters that are no digits, "root@x3b" has a name before
        // the sign, "O@x" has no digits, and "9x15" is a size.
        QTest::newRow("words and addresses before an x stay")
            << QStringLiteral("DOXa DXa Dx11 DOX DOXxyz root@x3b a@x1 O@x 9x15 6x10")
            << QStringLiteral("DOXa DXa Dx11 DOX DOXxyz root@x3b a@x1 O@x 9x15 6x10");
    }
    // The slot has the name of the function it tests. Inside the class the plain name would find
    // the slot, so the call below names the namespace; the other slots named after their function
    // do the same.
    void joinCjk()
    {
        QFETCH(QString, read);
        QFETCH(QString, line);
        // The function's answer comes first and the expected line second, the order in which Qt
        // Test labels them when it reports a failing row.
        QCOMPARE(tessary::ocrengine::joinCjk(read), line);
    }

    // Underscores side by side in the picture ("__init__"), which the
    // models read as one and a space, or apart: the reading is mended as
    // far as the picture's count of them allows, and no further.
    void underscoresFromPicture_data()
    {
        // The second column is the number of single underscores in the whole picture, and the
        // third tells whether some of them stand side by side. Neither says where they are; the
        // places come from the reading.
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("underscores");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<QString>("line");
        // The reading holds three underscores and the picture four, so one is missing and belongs
        // beside the first. The spaces next to the underscores go and "__init__" comes out with
        // two on each side.
        QTest::newRow("two read as one and a space") << QStringLiteral("def _ init_ _(self):") << 4 << true
                                                     << QStringLiteral("def __init__(self):");
        // Here the count is already right, four and four. Only the spaces inside the two pairs go,
        // which the joined flag allows.
        QTest::newRow("read apart") << QStringLiteral("if _ _name_ _ == 1") << 4 << true << QStringLiteral("if __name__ == 1");
        // As many read as drawn and none joined: nothing to do.
        QTest::newRow("as many as the picture") << QStringLiteral("snake_case_name") << 2 << false << QStringLiteral("snake_case_name");
        // One read and one drawn, so the space after it is not a lost underscore. Without the
        // count this could not be told from the first row.
        QTest::newRow("a space before a word stays when none is missing")
            << QStringLiteral("a_ b") << 1 << false << QStringLiteral("a_ b");
        // The same text as a joined pair read apart, but the picture has no pair side by side. The
        // flag is what keeps the space.
        QTest::newRow("lone underscores apart stay apart") << QStringLiteral("_ _") << 2 << false << QStringLiteral("_ _");
        // A count of zero must not remove or add anything.
        QTest::newRow("no underscores") << QStringLiteral("ls -l") << 0 << false << QStringLiteral("ls -l");
    }
    void underscoresFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(int, underscores);
        QFETCH(bool, joined);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::underscoresFromPicture(read, underscores, joined), line);
    }

    // A Latin run of a Chinese line read again by English: its l and L
    // come from the English reading where the two align, and nothing else
    // does; readings that are not alike change nothing.
    void lettersOfL_data()
    {
        // "run" is the Chinese model's reading, "again" the English model's reading of the same
        // piece, and "line" is the run with at most the case of its l changed.
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("line");
        // The two differ only in the case of two letters, "L" in "incLude" and in "Linux", and
        // both are taken from the English reading.
        QTest::newRow("alike") << QStringLiteral("usr/incLude/Linux") << QStringLiteral("usr/include/linux")
                               << QStringLiteral("usr/include/linux");
        // English reads "?" for the "2" and puts a space into the file's name. Neither is taken
        // over; the alignment has to step across both and still find the "L".
        QTest::newRow("other symbols and spaces stay the run's")
            << QStringLiteral("2 02:07 detaiLs.txt") << QStringLiteral("? 02:07 details. txt") << QStringLiteral("2 02:07 details.txt");
        // Both readings have the capital, so it stays. The capital goes only on the word of the
        // second reading, not by a rule of its own, even in a link's mode.
        QTest::newRow("capitals English keeps") << QStringLiteral("Lrwxrwxrwx Linux") << QStringLiteral("Lrwxrwxrwx Linux")
                                                << QStringLiteral("Lrwxrwxrwx Linux");
        // The exchange works both ways: a small "l" becomes a capital where English read one.
        QTest::newRow("English gives a capital") << QStringLiteral("lesser") << QStringLiteral("Lesser") << QStringLiteral("Lesser");
        // The English reading has digits for letters and has lost the end, so it is no witness for
        // this run, and the run stays with its capitals.
        QTest::newRow("not alike") << QStringLiteral("heLper_sLot.h") << QStringLiteral("ne1per s1ot") << QStringLiteral("heLper_sLot.h");
        // An empty second reading gives the run back, not an empty text.
        QTest::newRow("nothing read again") << QStringLiteral("fiLe") << QString() << QStringLiteral("fiLe");
    }
    void lettersOfL()
    {
        QFETCH(QString, run);
        QFETCH(QString, again);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::lettersOfL(run, again), line);
    }

    // A Latin run of a Chinese line gets the hyphens that the English
    // reading of it sees between the same symbols, and nothing else of it.
    void hyphensOfEnglish_data()
    {
        // The same three roles as in the table above: the run to be mended, the English reading of
        // it, and the result. Hyphens are only added to the run; other symbols come from the run
        // itself.
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("line");
        // The run has "majorimage" where English has "major-image". The symbols on both sides of
        // the hyphen agree, and so it is put in between them.
        QTest::newRow("inside a word") << QStringLiteral("--majorimage-version") << QStringLiteral("--major-image-version")
                                       << QStringLiteral("--major-image-version");
        // The "M" of English is matched with the run's "m", so case does not hinder the alignment,
        // but the letter in the result is the run's.
        QTest::newRow("the run keeps its case") << QStringLiteral("--majoros-version") << QStringLiteral("--Major-os-version")
                                                << QStringLiteral("--major-os-version");
        // A hyphen between a letter and a digit counts as one inside a word.
        QTest::newRow("between a word and a digit") << QStringLiteral("UTF8") << QStringLiteral("UTF-8") << QStringLiteral("UTF-8");
        // English drew the two leading hyphens together as one long dash. The run has one of them,
        // so it gets the second, and also the hyphen before "error".
        QTest::newRow("the second of an option's pair")
            << QStringLiteral("-outputerror[=") << QStringLiteral("—output-error[=") << QStringLiteral("--output-error[=");
        // English set a space after the hyphen. The hyphen is taken and the space is not, since
        // the run has none there.
        QTest::newRow("a space English put after it")
            << QStringLiteral("--adjustvma=OFFSET") << QStringLiteral("--adjust- vma=OFFSET") << QStringLiteral("--adjust-vma=OFFSET");
        // The run has a space where English has the hyphen. The hyphen would replace something and
        // not be added, so the run stays.
        QTest::newRow("read for a space") << QStringLiteral("factor p") << QStringLiteral("factor-p") << QStringLiteral("factor p");
        // The run has both the space and the hyphen, so it lacks nothing. The space is not removed
        // to follow the English reading.
        QTest::newRow("fewer in English") << QStringLiteral("factor -p") << QStringLiteral("factor-p") << QStringLiteral("factor -p");
        // A long dash with spaces around it stands between words and is not the hyphen of a
        // compound, so it is not taken.
        QTest::newRow("a dash inside a line") << QStringLiteral("a b") << QStringLiteral("a — b") << QStringLiteral("a b");
        // A capital "I" against a small "l" is another symbol, not another case of the same one.
        // The stretch before the hyphen does not agree, and the run stays.
        QTest::newRow("other symbols") << QStringLiteral("AltXXXX") << QStringLiteral("AIt-Xxxx") << QStringLiteral("AltXXXX");
        // With an empty second reading there is nothing to take.
        QTest::newRow("nothing read again") << QStringLiteral("ifthen") << QString() << QStringLiteral("ifthen");
    }
    void hyphensOfEnglish()
    {
        QFETCH(QString, run);
        QFETCH(QString, again);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::hyphensOfEnglish(run, again), line);
    }

    // Two readings of a line at different scales: where they differ in as
    // many ideographs on each side, the surer side's are taken; the rest,
    // and stretches that differ otherwise, are the first reading's.
    void surerIdeographs_data()
    {
        // The confidences are one for each ideograph, not one for each character: the row with
        // "cat" has nine other symbols in its base and two confidences. The last two columns are
        // the merged text and its confidences, which have to stay in step.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QList<float>>("baseSure");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QList<float>>("otherSure");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<float>>("lineSure");
        // The readings differ at the third ideograph, 62 against 97, so the other one's 卸 is taken
        // with its 97. At the second both agree, and the first reading's 99 is kept although the
        // other has 98.
        QTest::newRow("the other surer of one") << QStringLiteral("不能印载来自") << QList<float>{99, 99, 62, 99, 99, 99}
                                                << QStringLiteral("不能卸载来自") << QList<float>{99, 98, 97, 99, 99, 99}
                                                << QStringLiteral("不能卸载来自") << QList<float>{99, 99, 97, 99, 99, 99};
        // The same kind of difference with the surer side first, 96 against 80. Text and
        // confidences come back as the base gave them.
        QTest::newRow("the first surer") << QStringLiteral("只读选项") << QList<float>{99, 96, 99, 99}
                                         << QStringLiteral("只旋选项") << QList<float>{99, 80, 99, 99}
                                         << QStringLiteral("只读选项") << QList<float>{99, 96, 99, 99};
        // Two stretches judged apart. 充 with 85 loses to 弃 with 93. For the last two it is 62 and
        // 99 against 97 and 60: glyph by glyph the first would be taken, but as a whole 161 stands
        // against 157 and the base keeps both.
        QTest::newRow("a stretch of two is judged whole")
            << QStringLiteral("放充当前不能股除") << QList<float>{99, 85, 99, 99, 99, 99, 62, 99}
            << QStringLiteral("放弃当前不能删陈") << QList<float>{99, 93, 99, 99, 99, 99, 97, 60}
            << QStringLiteral("放弃当前不能股除") << QList<float>{99, 93, 99, 99, 99, 99, 62, 99};
        // The other reading has ";" and "," for ":" and "."; they are not taken, since the marks
        // of the base stand. Only 蔡, 80 against 99, is replaced.
        QTest::newRow("Latin and marks stay the first's")
            << QStringLiteral("cat: 蔡换.png") << QList<float>{80, 99} << QStringLiteral("cat; 替换,png")
            << QList<float>{99, 99} << QStringLiteral("cat: 替换.png") << QList<float>{99, 99};
        // One ideograph was read where the other reading has two, so they cannot be set against
        // each other in pairs. The base stays although its 70 is well below the other's 99.
        QTest::newRow("one ideograph against two") << QStringLiteral("写入索引") << QList<float>{70, 99, 99, 99}
                                                   << QStringLiteral("与人入索引") << QList<float>{99, 99, 99, 99, 99}
                                                   << QStringLiteral("写入索引") << QList<float>{70, 99, 99, 99};
        // The base has two ideographs and a single confidence. What belongs to which is not known
        // then, and the base is returned whole, its short list included.
        QTest::newRow("confidences that do not fit") << QStringLiteral("印载") << QList<float>{50}
                                                     << QStringLiteral("卸载") << QList<float>{99, 99}
                                                     << QStringLiteral("印载") << QList<float>{50};
    }
    void surerIdeographs()
    {
        QFETCH(QString, base);
        QFETCH(QList<float>, baseSure);
        QFETCH(QString, other);
        QFETCH(QList<float>, otherSure);
        QFETCH(QString, line);
        QFETCH(QList<float>, lineSure);
        using tessary::ocrengine::SureText;
        // The lists of the table are copied into the confidence containers of two SureText values,
        // so the function gets text and confidences together, as it returns them.
        const SureText merged =
            tessary::ocrengine::surerIdeographs(SureText{base, {baseSure.begin(), baseSure.end()}},
                                                SureText{other, {otherSure.begin(), otherSure.end()}}, 0);
        // Both parts of the result are compared. A merge that took the right glyph and left the
        // old confidence behind would pass the first comparison and fail the next.
        QCOMPARE(merged.text, line);
        // Turned back into the type of the column for comparing. The values in the rows are whole
        // numbers, which a float holds exactly, so comparing them has no rounding to allow for.
        QCOMPARE(QList<float>(merged.confidence.begin(), merged.confidence.end()), lineSure);
    }

    // Underscores between glyphs in the picture ("real_feedback"), which
    // the models read with spaces around them: the spaces go where the
    // reading's underscores match the picture's, and only there.
    void underscoresBetween_data()
    {
        // One flag for each group of underscores in the picture, left to right; true means that
        // glyphs stand close on both sides. The flags are matched with the groups of the reading
        // by their order.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<bool>>("between");
        QTest::addColumn<QString>("line");
        // Two groups, both between glyphs. The first loses a space on each side, the second the
        // one before it, and the Chinese folder in front is not touched.
        QTest::newRow("both between") << QStringLiteral("参数设定/real _ feedback _buffering.h") << QList<bool>{true, true}
                                      << QStringLiteral("参数设定/real_feedback_buffering.h");
        // The same spacing is right for the first underscore and wrong for the second. Only the
        // flags tell them apart, so their order matters.
        QTest::newRow("a real space stays") << QStringLiteral("a _ b x_ y") << QList<bool>{false, true}
                                            << QStringLiteral("a _ b x_y");
        // Two underscores side by side take one flag, not two, and both remain while the space
        // after them goes.
        QTest::newRow("a joined pair") << QStringLiteral("char *__ stream") << QList<bool>{true} << QStringLiteral("char *__stream");
        // The reading has one underscore and the picture two. Which of the two was read is not
        // known, so even the flagged one changes nothing, and the lost one is not put in.
        QTest::newRow("counts differ") << QStringLiteral("icmp ttime icmp_dun") << QList<bool>{true, true}
                                       << QStringLiteral("icmp ttime icmp_dun");
        // At the line's start no glyph stands before the underscore, so it is not between two and
        // the space stays, whatever the flag says.
        QTest::newRow("at the line's start") << QStringLiteral("_ init") << QList<bool>{true} << QStringLiteral("_ init");
    }
    void underscoresBetween()
    {
        QFETCH(QString, read);
        QFETCH(QList<bool>, between);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::underscoresBetween(read, std::vector<bool>(between.begin(), between.end())), line);
    }

    // One flag for each group of three dots in the picture, in order: true where the dots stand at
    // half height, as a Chinese font draws its ellipsis, false where they stand on the baseline
    // like full stops. Raised ones become the single character U+2026.
    void ellipsesFromPicture_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<bool>>("raised");
        QTest::addColumn<QString>("line");
        // Three full stops were read and the picture has them raised, so three characters become
        // one.
        QTest::newRow("a Chinese font's ellipsis") << QStringLiteral("Browse...") << QList<bool>{true} << QStringLiteral("Browse\u2026");
        // The same reading with the dots on the baseline; they are three full stops and stay.
        QTest::newRow("three full stops") << QStringLiteral("Loading...") << QList<bool>{false} << QStringLiteral("Loading...");
        // Two groups with different flags: the range "a...b" keeps its dots and the label's end
        // gets the ellipsis.
        QTest::newRow("each in its place") << QStringLiteral("git diff a...b Open...") << QList<bool>{false, true}
                                           << QStringLiteral("git diff a...b Open\u2026");
        // An ellipsis read as one character also uses up a flag. If it did not, two flags would
        // stand against one group and "Save..." would be left alone.
        QTest::newRow("read as one already") << QStringLiteral("\u6d4f\u89c8\u2026 Save...") << QList<bool>{true, true}
                                             << QStringLiteral("\u6d4f\u89c8\u2026 Save\u2026");
        // Two groups read and one drawn, so the flag cannot be given to either.
        QTest::newRow("more dots than the picture") << QStringLiteral("a... b...") << QList<bool>{true}
                                                    << QStringLiteral("a... b...");
        // Dots at half height can be read as three colons. They count as a group, and the raised
        // flag turns them into the ellipsis.
        QTest::newRow("raised dots read as colons") << QStringLiteral("Browse:::") << QList<bool>{true} << QStringLiteral("Browse\u2026");
        // The same colons with the picture's dots on the baseline are left as colons and are not
        // made into full stops.
        QTest::newRow("colons on the baseline stay") << QStringLiteral("a:::b") << QList<bool>{false} << QStringLiteral("a:::b");
        // Four dots are no group of three plus one. The flag finds no partner and the text stays.
        QTest::newRow("four dots are no ellipsis") << QStringLiteral("wait....") << QList<bool>{true} << QStringLiteral("wait....");
        // In a line with ideographs the Chinese model gives an ellipsis for three full stops. The
        // false flag takes it apart again.
        QTest::newRow("a Chinese line's full stops read as an ellipsis") << QStringLiteral("[\u9009\u9879\u2026]")
                                                                         << QList<bool>{false} << QStringLiteral("[\u9009\u9879...]");
        // A full stop and an ellipsis were read for three dots on the baseline. The result has
        // three dots, not the four that the two would spell out.
        QTest::newRow("read as a full stop and an ellipsis") << QStringLiteral("\u66f4\u591a.\u2026") << QList<bool>{false}
                                                             << QStringLiteral("\u66f4\u591a...");
        // The flag is false as in the two rows above, but the line holds no ideograph, and there
        // the ellipsis stays.
        QTest::newRow("a Latin line's ellipsis on the baseline stays") << QStringLiteral("Browse\u2026") << QList<bool>{false}
                                                                       << QStringLiteral("Browse\u2026");
    }
    void ellipsesFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QList<bool>, raised);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::ellipsesFromPicture(read, std::vector<bool>(raised.begin(), raised.end())), line);
    }

    // A raised ellipsis that ends a line, with a quote read before it and a
    // comma after it: each goes only where the picture shows no such mark.
    void marksBesideLastEllipsis_data()
    {
        // The two flags guard one mark each: noRaisedMarks the quote before the ellipsis, lastInk
        // the comma after it. lastInk true says that the dots are the last thing drawn on the
        // line.
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("noRaisedMarks");
        QTest::addColumn<bool>("lastInk");
        QTest::addColumn<QString>("line");
        // The quote is the first dot seen once more. The picture has no raised mark, so it can go.
        QTest::newRow("first dot read as a quote") << QStringLiteral("Browse'\u2026") << true << true << QStringLiteral("Browse\u2026");
        // Both marks are extra and both flags allow it; the ellipsis alone is left after the word.
        QTest::newRow("and the last as a comma") << QStringLiteral("Browse'\u2026\uff0c") << true << true
                                                 << QStringLiteral("Browse\u2026");
        // The picture does have a raised mark, so the quote stays. The comma goes all the same,
        // which shows that the flags work independently of each other.
        QTest::newRow("a quote the picture shows") << QStringLiteral("Browse'\u2026\uff0c") << false << true
                                                   << QStringLiteral("Browse'\u2026");
        // Something is drawn after the dots, so the comma is real.
        QTest::newRow("ink after the dots") << QStringLiteral("Browse\u2026,") << true << false << QStringLiteral("Browse\u2026,");
        // More text follows the ellipsis. The flags speak of the line's last ellipsis only, so
        // nothing changes although both are true.
        QTest::newRow("not at the line's end") << QStringLiteral("Open'\u2026 file") << true << true
                                               << QStringLiteral("Open'\u2026 file");
        // A space before the quote makes it an opening quote and not a dot read twice, which would
        // stand against the word.
        QTest::newRow("a quote after a blank") << QStringLiteral("say '\u2026") << true << true << QStringLiteral("say '\u2026");
        // With neither mark beside the ellipsis the permissive flags remove nothing.
        QTest::newRow("nothing doubled") << QStringLiteral("\u6d4f\u89c8\u2026") << true << true << QStringLiteral("\u6d4f\u89c8\u2026");
    }
    void marksBesideLastEllipsis()
    {
        QFETCH(QString, read);
        QFETCH(bool, noRaisedMarks);
        QFETCH(bool, lastInk);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::marksBesideLastEllipsis(read, noRaisedMarks, lastInk), line);
    }

    // One flag for each mark that stands between spaces, in order; true where the picture has a
    // middle dot, U+00B7. Hyphens, stars and pluses can all be such marks.
    void midDotsFromPicture_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<bool>>("dots");
        QTest::addColumn<QString>("line");
        // The date holds two hyphens of its own. They have no spaces around them and take no flag,
        // so the two flags fall on the two separators.
        QTest::newRow("dots read as hyphens") << QStringLiteral("2023-11-15 - itself - 8 min read") << QList<bool>{true, true}
                                              << QStringLiteral("2023-11-15 \u00B7 itself \u00B7 8 min read");
        // The dot is mended whatever was read for it, a star as well as a plus.
        QTest::newRow("read as stars and pluses") << QStringLiteral("a * b + c") << QList<bool>{true, true}
                                                  << QStringLiteral("a \u00B7 b \u00B7 c");
        // A real hyphen and a dot in one line: the first flag is used up by the hyphen and leaves
        // it as it is.
        QTest::newRow("a hyphen and a dot") << QStringLiteral("md5sum - compute - now") << QList<bool>{false, true}
                                            << QStringLiteral("md5sum - compute \u00B7 now");
        // The single mark is flagged as no dot and stays a hyphen.
        QTest::newRow("hyphens alone") << QStringLiteral("a - b") << QList<bool>{false} << QStringLiteral("a - b");
        // Two marks read and one drawn: the flag could mean either, so both stay.
        QTest::newRow("marks that do not match the picture") << QStringLiteral("a - b - c") << QList<bool>{true}
                                                             << QStringLiteral("a - b - c");
        // A bullet, U+2022, is not among the misreadings of a middle dot, so even a true flag
        // leaves it.
        QTest::newRow("a bullet stays") << QStringLiteral("a \u2022 b") << QList<bool>{true} << QStringLiteral("a \u2022 b");
        // One flag is enough for this line, as the hyphen in "x-y" is not counted.
        QTest::newRow("hyphens inside words stay") << QStringLiteral("x-y - z") << QList<bool>{true}
                                                   << QStringLiteral("x-y \u00B7 z");
    }
    void midDotsFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QList<bool>, dots);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::midDotsFromPicture(read, std::vector<bool>(dots.begin(), dots.end())), line);
    }

    // A button's label that ends in three dots after a word ends in an
    // ellipsis; dots alone, four dots and dots inside the label stay.
    void colonsFromPicture_data()
    {
        // One flag for each colon or semicolon of the line, full or half width, in order; true
        // where the picture has a colon.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<bool>>("colons");
        QTest::addColumn<QString>("line");
        // The mark changes and its width does not: a full-width semicolon becomes the full-width
        // colon.
        QTest::newRow("a full-width colon read as a semicolon")
            << QStringLiteral("\u672a\u77e5\uff1b") << QList<bool>{true} << QStringLiteral("\u672a\u77e5\uff1a");
        // The half-width semicolon gives the half-width colon, also without any ideograph in the
        // line.
        QTest::newRow("a half-width one") << QStringLiteral("ID;") << QList<bool>{true} << QStringLiteral("ID:");
        // The false flags confirm both semicolons, one of each width.
        QTest::newRow("semicolons stay") << QStringLiteral("a; b\uff1b") << QList<bool>{false, false} << QStringLiteral("a; b\uff1b");
        // Only the second is a colon. The first uses up its own flag, which keeps the second flag
        // in its place.
        QTest::newRow("each in its place") << QStringLiteral("\u7ee7\u7eed\uff1b\u5b8c\u6210\uff1b")
                                           << QList<bool>{false, true}
                                           << QStringLiteral("\u7ee7\u7eed\uff1b\u5b8c\u6210\uff1a");
        // Two semicolons against one flag: neither is changed.
        QTest::newRow("more marks than the picture") << QStringLiteral("a; b;") << QList<bool>{true} << QStringLiteral("a; b;");
        // A colon read right takes its flag and stays.
        QTest::newRow("colons stay colons") << QStringLiteral("\u672a\u77e5\uff1a") << QList<bool>{true}
                                            << QStringLiteral("\u672a\u77e5\uff1a");
    }
    void colonsFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QList<bool>, colons);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::colonsFromPicture(read, std::vector<bool>(colons.begin(), colons.end())), line);
    }

    // A line whose picture starts with "~/": what the models read for the
    // pale tilde and slash goes, and nothing else.
    void homeFromPicture_data()
    {
        // "home" says that the picture starts with "~/". "asIdeograph" says that these two were
        // read as one ideograph, which gives leave to replace the line's first one.
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("home");
        QTest::addColumn<bool>("asIdeograph");
        QTest::addColumn<QString>("line");
        // A single quote mark was read for both characters. It is replaced by the two, so the line
        // grows by one.
        QTest::newRow("a quote before ideographs") << QStringLiteral("\"\u7ea7\u522b") << true << false << QStringLiteral("~/\u7ea7\u522b");
        // The slash was read, the tilde as a star, and a space after them goes too, so that the
        // path is closed up.
        QTest::newRow("marks and a space before ideographs") << QStringLiteral("*/ \u4e24\u4e2a") << true << false
                                                             << QStringLiteral("~/\u4e24\u4e2a");
        // The number of marks read in front does not matter; all three before the first ideograph
        // go for the two characters.
        QTest::newRow("three marks before ideographs") << QStringLiteral(">\u201c/\u5165\u8bfb") << true << false
                                                       << QStringLiteral("~/\u5165\u8bfb");
        // The tilde is right and the "l" after it is the slash. It is replaced and not kept, or
        // the name would read "lbase64".
        QTest::newRow("the slash as a stem") << QStringLiteral("~lbase64") << true << false << QStringLiteral("~/base64");
        // The slash gave two characters, a quote and a capital I, and both go.
        QTest::newRow("the slash as a quote and a stem") << QStringLiteral("~\u2018Icat") << true << false << QStringLiteral("~/cat");
        // The dash-like 一 stands right before a slash and is the tilde. The "l" after the slash
        // belongs to "lsatoms", so a stem goes only where the slash itself is missing.
        QTest::newRow("the tilde as a dash") << QStringLiteral("\u4e00/lsatoms") << true << false << QStringLiteral("~/lsatoms");
        // Already right, so nothing is added in front.
        QTest::newRow("read right") << QStringLiteral("~/\u7ea7\u522b") << true << false << QStringLiteral("~/\u7ea7\u522b");
        // The reading of the first row with no "~/" in the picture: the quote is a quote.
        QTest::newRow("not in the picture") << QStringLiteral("\"\u7ea7\u522b") << false << false << QStringLiteral("\"\u7ea7\u522b");
        // The picture has "~/" but no mark was read for it. Nothing shows that 以 is the
        // misreading, so the line stays; compare the next row, where the last flag tells it.
        QTest::newRow("nothing read before the ideographs") << QStringLiteral("\u4ee5\u5339\u914d") << true << false
                                                            << QStringLiteral("\u4ee5\u5339\u914d");
        // With the flag set the first ideograph goes for "~/" and the two after it stay.
        QTest::newRow("read as one ideograph") << QStringLiteral("\u4ee5\u5339\u914d") << true << true
                                               << QStringLiteral("~/\u5339\u914d");
        // "home" is the condition for all of it. The second flag alone does nothing.
        QTest::newRow("read as one ideograph, not drawn") << QStringLiteral("\u4ee5\u5339\u914d") << false << true
                                                          << QStringLiteral("\u4ee5\u5339\u914d");
        // Here the ideograph was read for the tilde only and the slash after it is there. The
        // result has one slash, not two.
        QTest::newRow("the tilde alone read as an ideograph") << QStringLiteral("\u4e00/lsatoms") << true << true
                                                             << QStringLiteral("~/lsatoms");
        // The line begins with "~/" already, so the flag must not cost it its first true
        // ideograph.
        QTest::newRow("read as one ideograph, and right") << QStringLiteral("~/\u5339\u914d") << true << true
                                                          << QStringLiteral("~/\u5339\u914d");
        // A "b" does not look like a slash, so "~bin" is not opened up, although the picture is
        // said to start with "~/".
        QTest::newRow("a letter that is no stem") << QStringLiteral("~bin") << true << false << QStringLiteral("~bin");
    }
    void homeFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(bool, home);
        QFETCH(bool, asIdeograph);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::homeFromPicture(read, home, asIdeograph), line);
    }

    // The same after the colons the picture shows "~/" after, each in its
    // place among the line's colons and semicolons.
    void homesAfterMarksFromPicture_data()
    {
        // One flag for each colon or semicolon of the line, true where "~/" follows it in the
        // picture.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<bool>>("homes");
        QTest::addColumn<QString>("line");
        // The quote and the slash after the colon are one "~/". The colon is the border: what
        // stands before it is not looked at.
        QTest::newRow("a quote after a full-width colon") << QStringLiteral("\u7aef\u70b9\uff1a\u201c/\u672a\u77e5") << QList<bool>{true}
                                                          << QStringLiteral("\u7aef\u70b9\uff1a~/\u672a\u77e5");
        // Only the slash was read. The tilde is put in before it, so the slash is not doubled.
        QTest::newRow("the tilde dropped") << QStringLiteral("\u5220\u9664\uff1a/\u5408\u5e76") << QList<bool>{true}
                                           << QStringLiteral("\u5220\u9664\uff1a~/\u5408\u5e76");
        // The space after a half-width colon stays, and the misread tilde is replaced behind it.
        QTest::newRow("after a space") << QStringLiteral("read: \u4e00/yes") << QList<bool>{true} << QStringLiteral("read: ~/yes");
        // The first colon has a true path from the root after it. Its false flag keeps "/home/x"
        // from becoming "~/home/x", while the second place is mended.
        QTest::newRow("only where told") << QStringLiteral("\u8def\u5f84\uff1a/home/x \u76ee\u5f55\uff1a\"\u7ea7\u522b")
                                         << QList<bool>{false, true}
                                         << QStringLiteral("\u8def\u5f84\uff1a/home/x \u76ee\u5f55\uff1a~/\u7ea7\u522b");
        // One flag against a half-width and a full-width colon, so it is not known which of them
        // it means.
        QTest::newRow("more marks than the picture") << QStringLiteral("a: b\uff1a/\u7ea7") << QList<bool>{true}
                                                     << QStringLiteral("a: b\uff1a/\u7ea7");
    }
    void homesAfterMarksFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QList<bool>, homes);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::homesAfterMarksFromPicture(read, std::vector<bool>(homes.begin(), homes.end())), line);
    }

    // Colons the picture shows amid a line where the reading dropped them
    // right after an ideograph, of the width the picture told; the
    // picture's colons given as "i" (after an ideograph) or "l" (after other
    // ink), each followed by its width: "f" full, "h" half, "s" half with a
    // space after it, "?" not told.
    void colonsAmidFromPicture_data()
    {
        // The picture is written in pairs of characters, which the test slot below takes apart.
        // The expected line differs from the reading only where a colon is put in.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("line");
        // The shared beginning ends in an ideograph and has no colon, so the place to mend is
        // right after it.
        const QString address = QStringLiteral("\u8981\u76d1\u542c\u7684\u5730\u5740");
        // A width that is not told gives a full-width colon, the usual one after an ideograph. The
        // space read before the digits goes, as it was the mark's blank.
        QTest::newRow("full before digits") << address + QStringLiteral(" 2388 px") << QStringLiteral("i?")
                                            << address + QStringLiteral("\uff1a2388 px");
        // A home folder is a place where a colon may have been lost just as digits are. The width
        // is told full here.
        QTest::newRow("full before a home") << QStringLiteral("\u5931\u8d25~/\u5217\u51fa") << QStringLiteral("if")
                                            << QStringLiteral("\u5931\u8d25\uff1a~/\u5217\u51fa");
        // The same place told half width: a plain colon and no space.
        QTest::newRow("half") << address + QStringLiteral("2388 px") << QStringLiteral("ih") << address + QStringLiteral(":2388 px");
        // "s" puts in the colon together with a space, although the reading had none.
        QTest::newRow("half with a space") << address + QStringLiteral("2388 px") << QStringLiteral("is")
                                           << address + QStringLiteral(": 2388 px");
        // Two colons are drawn and one was read. That one takes the first entry, so the second
        // goes between the last ideograph and the "4".
        QTest::newRow("the second of two") << QStringLiteral("\u5730\u5740\uff1a23 \u5b57\u7b264 px") << QStringLiteral("i?i?")
                                           << QStringLiteral("\u5730\u5740\uff1a23 \u5b57\u7b26\uff1a4 px");
        // The picture's colon stands after Latin letters and was read, so the line lacks nothing.
        QTest::newRow("after another read") << QStringLiteral("\u672a\u77e5ISA\uff1a364 px") << QStringLiteral("l?")
                                            << QStringLiteral("\u672a\u77e5ISA\uff1a364 px");
        // A colon after other ink is not put in, though Latin letters and ideographs meet at two
        // places here.
        QTest::newRow("after a Latin word") << QStringLiteral("\u8865\u4e01id\u672a\u77e5") << QStringLiteral("l?")
                                            << QStringLiteral("\u8865\u4e01id\u672a\u77e5");
        // A semicolon at the place is the picture's colon read as another mark. A second mark
        // beside it would be wrong.
        QTest::newRow("read as a semicolon") << QStringLiteral("\u5931\u8d25\uff1b\u64cd\u4f5c\u6570\u4e0d\u662f0")
                                             << QStringLiteral("i?") << QStringLiteral("\u5931\u8d25\uff1b\u64cd\u4f5c\u6570\u4e0d\u662f0");
        // A colon that was read uses up the picture's one, and no further is added.
        QTest::newRow("read already") << address + QStringLiteral("\uff1a2388 px") << QStringLiteral("i?")
                                      << address + QStringLiteral("\uff1a2388 px");
        // Two places could have lost the single colon. The entry does not name one, so the line
        // stays.
        QTest::newRow("more places than colons") << QStringLiteral("\u5730\u574023 \u5b57\u7b264 px") << QStringLiteral("i?")
                                                 << QStringLiteral("\u5730\u574023 \u5b57\u7b264 px");
        // The full stop stands where the colon should be. The colon was not dropped but misread,
        // and that is not mended here.
        QTest::newRow("misread as another mark") << address + QStringLiteral("\u30022388 px") << QStringLiteral("i?")
                                                 << address + QStringLiteral("\u30022388 px");
        // Between two ideographs nothing marks where a colon is missing; a place needs Latin text,
        // a digit or a path after it.
        QTest::newRow("between ideographs, no place told") << QStringLiteral("\u8def\u5f84\u5185\u5bb9") << QStringLiteral("ih")
                                                           << QStringLiteral("\u8def\u5f84\u5185\u5bb9");
        // An empty picture gives no entries, and a place that looks like a lost colon is not
        // enough.
        QTest::newRow("no colon on the picture") << address + QStringLiteral("2388 px") << QString()
                                                 << address + QStringLiteral("2388 px");
    }
    void colonsAmidFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, picture);
        QFETCH(QString, line);
        std::vector<tessary::ocrengine::ColonAmid> colons;
        std::vector<int> widths;
        // The position in this string is the width code: "h" 0, "f" 1 and "s" 2. Any other
        // character, such as "?", is not found and gives -1, which stands for not told.
        static const QString told = QStringLiteral("hfs");
        for (int i = 0; i + 1 < picture.size(); i += 2) {
            // The colon's first field is the index of its width, so it has to be taken before the
            // width is added in the next line. "i?i?" gives the indices 0 and 1 and the widths -1
            // and -1; the other way round they would be 1 and 2, past the end for the last.
            colons.push_back({widths.size(), picture.at(i) == QLatin1Char('i')});
            widths.push_back(int(told.indexOf(picture.at(i + 1))));
        }
        QCOMPARE(tessary::ocrengine::colonsAmidFromPicture(read, colons, widths), line);
    }

    // A colon the picture ends the line with, where the reading dropped it.
    void colonAtEndFromPicture_data()
    {
        // A single flag, since the line has one end. The width is not told by the picture here but
        // chosen from the last character read.
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("line");
        // After an ideograph the colon is full width.
        QTest::newRow("full after an ideograph") << QStringLiteral("\u4e0d\u80fd\u8986\u76d6") << true
                                                 << QStringLiteral("\u4e0d\u80fd\u8986\u76d6\uff1a");
        // After a digit it is half width, although the line is Chinese. The last character alone
        // decides.
        QTest::newRow("half after a digit") << QStringLiteral("\u6307\u6570\u5c0f\u4e8e0") << true
                                            << QStringLiteral("\u6307\u6570\u5c0f\u4e8e0:");
        // A half-width closing bracket also asks for a half-width colon.
        QTest::newRow("half after a bracket") << QStringLiteral("[\u65b0\u6807\u7b7e]") << true
                                              << QStringLiteral("[\u65b0\u6807\u7b7e]:");
        // The line ends with a colon already and must not get another.
        QTest::newRow("read already") << QStringLiteral("\u4e0d\u80fd\u8986\u76d6\uff1a") << true
                                      << QStringLiteral("\u4e0d\u80fd\u8986\u76d6\uff1a");
        // A semicolon at the end is taken to be that colon, so none is added, and it is not
        // changed here either.
        QTest::newRow("read as a semicolon") << QStringLiteral("\u4e0d\u80fd;") << true << QStringLiteral("\u4e0d\u80fd;");
        // The full stop may be the colon misread. Adding one would then give two marks for one.
        QTest::newRow("after a full stop, which may be the colon") << QStringLiteral("\u6700\u65b0\u7684\u3002") << true
                                                                   << QStringLiteral("\u6700\u65b0\u7684\u3002");
        // Without the flag the end of the line stays open.
        QTest::newRow("no colon on the picture") << QStringLiteral("\u4e0d\u80fd\u8986\u76d6") << false
                                                 << QStringLiteral("\u4e0d\u80fd\u8986\u76d6");
    }
    void colonAtEndFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(bool, ends);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::colonAtEndFromPicture(read, ends), line);
    }

    // Round brackets the picture tells half width set half width with
    // the bracket that pairs with them; the picture's brackets given as
    // "(" and ")" each followed by "h" (half) or "?" (not told).
    void bracketWidthsFromPicture_data()
    {
        // Reading and picture have to agree in the number of round brackets and in which of them
        // open and close. The pairs are then found by nesting, and one told half width sets both
        // of its pair.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("line");
        // Both brackets are told, so each would go on its own too.
        QTest::newRow("both told") << QStringLiteral("\u5df2\u505c\u6b62\uff08\u4fe1\u53f7\uff09\u53ef\u7528")
                                   << QStringLiteral("(h)h") << QStringLiteral("\u5df2\u505c\u6b62(\u4fe1\u53f7)\u53ef\u7528");
        // Only the opening one is told. The closing one follows, since a pair of two widths is not
        // what a text has.
        QTest::newRow("the opening one tells its pair") << QStringLiteral("\u65e0\u6cd5\u8bc6\u522b\uff08*VERB\uff09")
                                                        << QStringLiteral("(h)?") << QStringLiteral("\u65e0\u6cd5\u8bc6\u522b(*VERB)");
        // The same from the other end: the closing bracket sets the opening one before it.
        QTest::newRow("the closing one tells its pair") << QStringLiteral("\uff08\u4fe1\u53f7\uff09\u53ef\u7528")
                                                        << QStringLiteral("(?)h") << QStringLiteral("(\u4fe1\u53f7)\u53ef\u7528");
        // The pair was read in two widths. The told half width wins and the closing bracket is
        // changed.
        QTest::newRow("a mixed pair") << QStringLiteral("\u5df2\u505c\u6b62(\u4fe1\u53f7\uff09\u53ef\u7528")
                                      << QStringLiteral("(h)?") << QStringLiteral("\u5df2\u505c\u6b62(\u4fe1\u53f7)\u53ef\u7528");
        // Only the second of the four brackets is told. It pairs with the third, and the outer two
        // keep their full width, so the partner is not simply the next or the last bracket.
        QTest::newRow("nested, the inner pair alone")
            << QStringLiteral("\uff08\u7a7a\uff08\u4fe1\u53f7\uff09\u503c\uff09") << QStringLiteral("(?(h)?)?")
            << QStringLiteral("\uff08\u7a7a(\u4fe1\u53f7)\u503c\uff09");
        // With nothing told the full-width brackets stay.
        QTest::newRow("none told") << QStringLiteral("\u65e0\u6cd5\u8bc6\u522b\uff08*VERB\uff09") << QStringLiteral("(?)?")
                                   << QStringLiteral("\u65e0\u6cd5\u8bc6\u522b\uff08*VERB\uff09");
        // Three brackets read and two drawn. The entry for the first could be told, but the rest
        // would be shifted, so nothing is changed.
        QTest::newRow("more brackets than the picture") << QStringLiteral("\u5339\u914d\uff08\u9ed8\u8ba4\uff09\uff08")
                                                        << QStringLiteral("(h)?") << QStringLiteral("\u5339\u914d\uff08\u9ed8\u8ba4\uff09\uff08");
        // An opening bracket whose partner is on another line is set alone.
        QTest::newRow("opening at the end") << QStringLiteral("\u6709\u672a\u5339\u914d\u7684\uff08") << QStringLiteral("(h")
                                            << QStringLiteral("\u6709\u672a\u5339\u914d\u7684(");
        // The counts agree, two and two, but the first bracket read closes where the picture's
        // opens. They are not the same brackets, so the entry is not used.
        QTest::newRow("another kind in its place") << QStringLiteral("\u5339\u914d\uff09\u9ed8\u8ba4\uff09")
                                                   << QStringLiteral("(h)?") << QStringLiteral("\u5339\u914d\uff09\u9ed8\u8ba4\uff09");
    }
    void bracketWidthsFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, picture);
        QFETCH(QString, line);
        const std::vector<tessary::ocrengine::BracketWidth> brackets = bracketsOf(picture);
        QCOMPARE(tessary::ocrengine::bracketWidthsFromPicture(read, brackets), line);
    }

    // A closing bracket read half width where the picture tells a
    // full-width one set full width with its pair, unless the picture
    // tells the pair half width; the picture's brackets given as above,
    // with "f" for one told full width.
    void fullClosingBracketsFromPicture_data()
    {
        // This one goes from half to full width, the reverse of the table above, and starts from a
        // closing bracket told "f". An opening bracket told "h" stops it.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("line");
        // The opening one was already full width, and the closing one is brought in line with it.
        QTest::newRow("before a full stop") << QStringLiteral("\u5377\u5f0f\uff08\u7c7b\u578b)\u3002")
                                            << QStringLiteral("(?)f") << QStringLiteral("\u5377\u5f0f\uff08\u7c7b\u578b\uff09\u3002");
        // Both were read half width. The closing one is told full and takes its undecided partner
        // with it, while the space before "MB" stays.
        QTest::newRow("its pair read half width too") << QStringLiteral("\u4e3a128 MB(\u5927\u7ea6)\uff0c\u800c")
                                                      << QStringLiteral("(?)f")
                                                      << QStringLiteral("\u4e3a128 MB\uff08\u5927\u7ea6\uff09\uff0c\u800c");
        // The partner is on an earlier line. The closing bracket is set alone, even right after a
        // Latin letter.
        QTest::newRow("its pair off the line") << QStringLiteral("t)\u4e0d\u662f\u538b\u7f29\u7684") << QStringLiteral(")f")
                                               << QStringLiteral("t\uff09\u4e0d\u662f\u538b\u7f29\u7684");
        // Of the two pairs the outer one is closed by the "f". The inner pair, told half width,
        // stays, which needs the brackets matched by nesting.
        QTest::newRow("nested, the outer pair alone")
            << QStringLiteral("(\u7a7a(a)\u503c)\u3002") << QStringLiteral("(?(h)h)f")
            << QStringLiteral("\uff08\u7a7a(a)\u503c\uff09\u3002");
        // The picture contradicts itself, the opening one half and the closing one full. Neither
        // is trusted over the other and the reading stays.
        QTest::newRow("its pair told half width") << QStringLiteral("\u505c\u6b62(\u4fe1\u53f7)\u53ef\u7528")
                                                  << QStringLiteral("(h)f") << QStringLiteral("\u505c\u6b62(\u4fe1\u53f7)\u53ef\u7528");
        // A closing bracket told half width gives no reason to widen.
        QTest::newRow("none told full width") << QStringLiteral("\u505c\u6b62(\u4fe1\u53f7)\u53ef\u7528")
                                              << QStringLiteral("(?)h") << QStringLiteral("\u505c\u6b62(\u4fe1\u53f7)\u53ef\u7528");
        // The reading lost the opening bracket, so one stands against the picture's two and the
        // "f" is not used.
        QTest::newRow("fewer brackets than the picture") << QStringLiteral("\u505c\u6b62\u4fe1\u53f7)\u53ef\u7528")
                                                         << QStringLiteral("(?)f")
                                                         << QStringLiteral("\u505c\u6b62\u4fe1\u53f7)\u53ef\u7528");
        // Two brackets on each side, but the reading has a closing one where the picture opens, so
        // they are not matched.
        QTest::newRow("another kind in its place") << QStringLiteral("\u505c\u6b62)\u4fe1\u53f7)\u53ef\u7528")
                                                   << QStringLiteral("(?)f")
                                                   << QStringLiteral("\u505c\u6b62)\u4fe1\u53f7)\u53ef\u7528");
    }
    void fullClosingBracketsFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, picture);
        QFETCH(QString, line);
        const std::vector<tessary::ocrengine::BracketWidth> brackets = bracketsOf(picture);
        QCOMPARE(tessary::ocrengine::fullClosingBracketsFromPicture(read, brackets), line);
    }

    // Round brackets of a page of cells that stand whole cells from the
    // Latin glyph outside them set half width with their pair, and the
    // blank cells between given back as spaces; the picture's brackets as
    // "(" and ")" each followed by the cells told (0 where not told).
    void halfBracketsFromPicture_data()
    {
        // The digit after a bracket is its distance in cells to the Latin glyph outside it. 1
        // means the next cell, with no blank, and 2 means one blank cell, which comes back as a
        // space.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("line");
        // Both brackets are two cells from their neighbours, so each gets one space on its outer
        // side, and both become half width.
        QTest::newRow("both, spaces dropped")
            << QStringLiteral("/* EXEC\uff08\u53ef\u6267\u884c\uff09*/") << QStringLiteral("(2)2")
            << QStringLiteral("/* EXEC (\u53ef\u6267\u884c) */");
        // The same result where the spaces were read: they are filled up to the number of blanks,
        // not added to.
        QTest::newRow("both, spaces kept") << QStringLiteral("/* EXEC \uff08\u53ef\u6267\u884c\uff09 */")
                                           << QStringLiteral("(2)2") << QStringLiteral("/* EXEC (\u53ef\u6267\u884c) */");
        // Only the closing bracket is told, at two cells. The opening one turns half width with it
        // but gets no space, as its own distance is not known.
        QTest::newRow("the closing one tells its pair")
            << QStringLiteral("/*\u8d8a\u754c\uff080\u523065535\uff09*/") << QStringLiteral("(0)2")
            << QStringLiteral("/*\u8d8a\u754c(0\u523065535) */");
        // A distance of one cell tells the width without any blank, so the code comes out closed
        // up.
        QTest::newRow("closing alone, no space between") << QStringLiteral("f\uff08x\uff09;") << QStringLiteral("(0)1")
                                                         << QStringLiteral("f(x);");
        // Beside Chinese text in the reading the picture's glyph outside is
        // a full-width mark or an ideograph: nothing is told.
        QTest::newRow("before a full-width comma")
            << QStringLiteral("\u4e4b\u540e\uff08\u5982\u679c\uff09\uff0c\u5219") << QStringLiteral("(0)2")
            << QStringLiteral("\u4e4b\u540e\uff08\u5982\u679c\uff09\uff0c\u5219");
        // Nothing stands outside the bracket at the line's end, so there is no Latin glyph that
        // its distance could be measured to, and it stays.
        QTest::newRow("at the line's end") << QStringLiteral("\u7f3a\u5c11\uff09") << QStringLiteral(")1")
                                           << QStringLiteral("\u7f3a\u5c11\uff09");
        // Zeros on both sides say that nothing was told.
        QTest::newRow("none told") << QStringLiteral("/*\uff08\u672a\u77e5\uff09*/") << QStringLiteral("(0)0")
                                   << QStringLiteral("/*\uff08\u672a\u77e5\uff09*/");
        // Three brackets were read and two drawn, so the entries cannot be given out, although the
        // first two would fit.
        QTest::newRow("more brackets than the picture")
            << QStringLiteral("/* EXEC\uff08\u53ef\uff09\uff08*/") << QStringLiteral("(2)2")
            << QStringLiteral("/* EXEC\uff08\u53ef\uff09\uff08*/");
    }
    void halfBracketsFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, picture);
        QFETCH(QString, line);
        std::vector<tessary::ocrengine::BracketOnCells> brackets;
        // digitValue() gives 0 to 9 for a digit, so the notation holds no distance above nine
        // cells, and a row must write a digit after each bracket.
        for (int i = 0; i + 1 < picture.size(); i += 2)
            brackets.push_back({picture.at(i) == QLatin1Char('('), picture.at(i + 1).digitValue()});
        QCOMPARE(tessary::ocrengine::halfBracketsFromPicture(read, brackets), line);
    }

    // A comment opener's star the reading lost or read as a tick, put back
    // where the picture shows one after the slash ("1"), one "0"/"1" for
    // each slash of the picture.
    void starsAfterSlashesFromPicture_data()
    {
        // The picture has one character for each slash, in order: "1" where a star stands right
        // after it. A closing comment mark therefore gives a "0", as its star comes before the
        // slash.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("line");
        // The first slash has a star in the picture and none in the reading, so one is put in. The
        // second slash closes the comment and has its "0".
        QTest::newRow("lost before Chinese") << QStringLiteral("60 /\u5df2\u7528*/") << QStringLiteral("10")
                                             << QStringLiteral("60 /*\u5df2\u7528*/");
        // The space after the slash is kept behind the new star.
        QTest::newRow("lost before a space") << QStringLiteral("char r_name[8];/ callee's name */") << QStringLiteral("10")
                                             << QStringLiteral("char r_name[8];/* callee's name */");
        // The tick was read for the star and is replaced by it. The star of the pointer type
        // before the comment is left out of the matter.
        QTest::newRow("read as a tick") << QStringLiteral("XcmsColor* /'\u63d0\u4ea4*/") << QStringLiteral("10")
                                        << QStringLiteral("XcmsColor* /*\u63d0\u4ea4*/");
        // A star follows the slash with a space between. It is the star the picture tells of, so
        // no second one is added.
        QTest::newRow("a star past a space") << QStringLiteral("/ *\u672a\u77e5* */") << QStringLiteral("10")
                                             << QStringLiteral("/ *\u672a\u77e5* */");
        // The path's slash makes three against the picture's two, so it is not known which one the
        // "1" is for.
        QTest::newRow("more slashes than the picture") << QStringLiteral("a/b /\u5df2\u7528*/") << QStringLiteral("10")
                                                       << QStringLiteral("a/b /\u5df2\u7528*/");
        // A slash without a star in the picture stays bare.
        QTest::newRow("a path") << QStringLiteral("#include <sys/types.h>") << QStringLiteral("0")
                                << QStringLiteral("#include <sys/types.h>");
    }
    void starsAfterSlashesFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, picture);
        QFETCH(QString, line);
        // Whatever is not "1" counts as no star, and the number of characters in the row is the
        // number of slashes the picture is said to have.
        std::vector<bool> stars;
        for (const QChar c : picture)
            stars.push_back(c == QLatin1Char('1'));
        QCOMPARE(tessary::ocrengine::starsAfterSlashesFromPicture(read, stars), line);
    }

    // A full-width opening bracket read twice side by side where the
    // picture shows one; the picture's brackets given as above.
    void doubledBracketFromPicture_data()
    {
        // The repair rests on the numbers: the reading has exactly one bracket more than the
        // picture, and leaving out one of the two side by side makes the brackets agree in kind.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("line");
        // Three brackets read and two drawn; one of the doubled ones goes.
        QTest::newRow("amid a line") << QStringLiteral("-s\u542f\u7528\uff08\uff08\u8bbe\u5b9a\uff09\u6bcf\u4e2a")
                                     << QStringLiteral("(?)?") << QStringLiteral("-s\u542f\u7528\uff08\u8bbe\u5b9a\uff09\u6bcf\u4e2a");
        // Nothing stands before the pair at the line's start, which must not matter.
        QTest::newRow("at the line's start") << QStringLiteral("\uff08\uff08\u975e\u5206\u652f\uff09")
                                             << QStringLiteral("(?)?") << QStringLiteral("\uff08\u975e\u5206\u652f\uff09");
        // The picture tells half width here, yet the brackets come back full width. Widths play no
        // part in this function.
        QTest::newRow("before a quote") << QStringLiteral("\u76ee\u5f55\uff08\uff08\"dirs\" \u663e\u793a\uff09\u3002")
                                        << QStringLiteral("(h)h") << QStringLiteral("\u76ee\u5f55\uff08\"dirs\" \u663e\u793a\uff09\u3002");
        // Four read and four drawn, so the two side by side are a nesting and both stay.
        QTest::newRow("nested, both drawn") << QStringLiteral("\uff08\uff08\u7a7a\uff09\u503c\uff09")
                                            << QStringLiteral("(?(?)?)?") << QStringLiteral("\uff08\uff08\u7a7a\uff09\u503c\uff09");
        // The picture has one bracket and the reading three. Leaving out one would not make them
        // agree, so nothing goes.
        QTest::newRow("the picture short of more") << QStringLiteral("\u542f\u7528\uff08\uff08\u8bbe\u5b9a\uff09")
                                                   << QStringLiteral("(?") << QStringLiteral("\u542f\u7528\uff08\uff08\u8bbe\u5b9a\uff09");
        // Without one of the doubled brackets the numbers would agree, but the picture begins with
        // a closing one, so the kinds do not.
        QTest::newRow("another kind in the picture") << QStringLiteral("\u542f\u7528\uff08\uff08\u8bbe\u5b9a\uff09")
                                                     << QStringLiteral(")?)?") << QStringLiteral("\u542f\u7528\uff08\uff08\u8bbe\u5b9a\uff09");
        // An empty list says nothing about the line, not that it holds no brackets to keep.
        QTest::newRow("no brackets told") << QStringLiteral("\u542f\u7528\uff08\uff08\u8bbe\u5b9a\uff09") << QString()
                                          << QStringLiteral("\u542f\u7528\uff08\uff08\u8bbe\u5b9a\uff09");
        // Two doubled pairs make six against four. The mend is made for one bracket too many and
        // not for two.
        QTest::newRow("doubled twice") << QStringLiteral("\uff08\uff08a\uff09\uff08\uff08b\uff09")
                                       << QStringLiteral("(?)?(?)?") << QStringLiteral("\uff08\uff08a\uff09\uff08\uff08b\uff09");
    }
    void doubledBracketFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, picture);
        QFETCH(QString, line);
        const std::vector<tessary::ocrengine::BracketWidth> brackets = bracketsOf(picture);
        QCOMPARE(tessary::ocrengine::doubledBracketFromPicture(read, brackets), line);
    }

    // The quoted brackets the picture shows where the reading holds an
    // ideograph in their place or two quotes with nothing between. The
    // reading's ideographs stand at columns 0-20, 24-44, 48-68, ... and
    // the picture's brackets at the columns given ("text@left-right",
    // joined by "|"); `placed` false where the ideographs' columns are
    // not known.
    void quotedBracketsFromPicture_data()
    {
        // The third column decides whether the ideographs' columns are handed over. Without them a
        // bracket can still be placed between two quotes, but not on an ideograph.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QString>("line");
        // 小 is the third ideograph and stands at 48-68, inside the picture's 46-70, so it is the
        // quoted bracket misread and goes for its three characters.
        QTest::newRow("an ideograph for the marks") << QStringLiteral("\u7f3a\u5c11\u5c0f") << QStringLiteral("\u2018)\u2019@46-70")
                                                   << true << QStringLiteral("\u7f3a\u5c11\u2018)\u2019");
        // The picture's mark is wider than the ideograph, 46-74, and covers the quote after it
        // too. Both go, so no extra quote is left.
        QTest::newRow("an ideograph and a quote") << QStringLiteral("\u7f3a\u5c11\u4e2d\"") << QStringLiteral("\"]\"@46-74")
                                                 << true << QStringLiteral("\u7f3a\u5c11\"]\"");
        // The same place in the middle of a line. The full-width colon and the text after the
        // ideograph stay.
        QTest::newRow("amid the line") << QStringLiteral("\u9700\u8981\u5c0f\uff1aHOME\u672a\u8bbe\u5b9a")
                                       << QStringLiteral("\")\"@46-70") << true
                                       << QStringLiteral("\u9700\u8981\")\"\uff1aHOME\u672a\u8bbe\u5b9a");
        // Both quotes were read and the bracket between them lost. It is put in between, with no
        // ideograph replaced.
        QTest::newRow("two quotes") << QStringLiteral("\u9700\u8981\"\"") << QStringLiteral("\")\"@46-70") << true
                                    << QStringLiteral("\u9700\u8981\")\"");
        // The same reading without columns: two quotes with nothing between are a sign of their
        // own, so the mend needs no places.
        QTest::newRow("two quotes, columns not known") << QStringLiteral("\u9700\u8981\"\"") << QStringLiteral("\")\"@46-70")
                                                      << false << QStringLiteral("\u9700\u8981\")\"");
        // Quote and bracket were read, the closing quote was not; it is added before the
        // full-width colon.
        QTest::newRow("a quote short") << QStringLiteral("\u7f3a\u5c11`]\uff1a") << QStringLiteral("`]'@46-70") << true
                                       << QStringLiteral("\u7f3a\u5c11`]'\uff1a");
        // The five ideographs end at column 116 and the mark begins at 118, so none of them is
        // meant. The lone full-width bracket is the misreading and gets its quotes back.
        QTest::newRow("the bracket alone, full width") << QStringLiteral("\u7236\u7f16\u53f7\u7f3a\u5c11\u3011")
                                                      << QStringLiteral("`]'@118-140") << true
                                                      << QStringLiteral("\u7236\u7f16\u53f7\u7f3a\u5c11`]'");
        // The quotes are right and the bracket between them is of another kind; the picture's kind
        // replaces it.
        QTest::newRow("another bracket") << QStringLiteral("\u7f3a\u5c11\"}\"") << QStringLiteral("\"]\"@46-70") << true
                                         << QStringLiteral("\u7f3a\u5c11\"]\"");
        // The bracket was read, so the marks count as found. The quotes stay straight as read,
        // although the picture's text has curly ones.
        QTest::newRow("the bracket read, quotes kept") << QStringLiteral("\u7f3a\u5c11')'") << QStringLiteral("\u2018)\u2019@46-70")
                                                      << true << QStringLiteral("\u7f3a\u5c11')'");
        // The model's box of "少" drawn over the marks after it.
        QTest::newRow("an ideograph beside the bracket read") << QStringLiteral("\u7f3a\u5c11')'")
                                                             << QStringLiteral("\u2018)\u2019@26-44") << true
                                                             << QStringLiteral("\u7f3a\u5c11')'");
        // 的 stands at 96-116 and the marks' box, 100-130, overlaps it. The bracket was read behind
        // it, only full width and with a space, so those marks are replaced and 的 stays.
        QTest::newRow("an ideograph beside the marks read a space apart")
            << QStringLiteral("\u6ca1\u6709\u7ed3\u5c3e\u7684' \uff09' */") << QStringLiteral("\u2018)\u2019@100-130") << true
            << QStringLiteral("\u6ca1\u6709\u7ed3\u5c3e\u7684\u2018)\u2019 */");
        // The reading of the first row without columns. Nothing tells that 小 is the misreading, so
        // it stays.
        QTest::newRow("an ideograph, columns not known") << QStringLiteral("\u7f3a\u5c11\u5c0f")
                                                        << QStringLiteral("\u2018)\u2019@46-70") << false
                                                        << QStringLiteral("\u7f3a\u5c11\u5c0f");
        // The brackets of "(c)" are further bracket marks that the picture's list does not have.
        // It is then unsure which mark is meant, and even the empty quotes stay.
        QTest::newRow("more bracket marks than the picture's")
            << QStringLiteral("\u7248\u6743(c)\u9700\u8981\"\"") << QStringLiteral("\")\"@118-140") << true
            << QStringLiteral("\u7248\u6743(c)\u9700\u8981\"\"");
        // Each entry finds its own place: the first, 44-56, between 少 and 或, fills the two quotes,
        // and the second, 70-94, covers 小 at 72-92.
        QTest::newRow("two, in order") << QStringLiteral("\u7f3a\u5c11\"\"\u6216\u5c0f") << QStringLiteral("']'@44-56|\")\"@70-94")
                                       << true << QStringLiteral("\u7f3a\u5c11']'\u6216\")\"");
    }
    void quotedBracketsFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, picture);
        QFETCH(bool, placed);
        QFETCH(QString, line);
        std::vector<tessary::ocrengine::QuotedBracket> brackets;
        // A bracket entry is cut at "@" and then at "-", and entries at "|", so the marks
        // themselves must hold none of the first and last. There is no check: an entry without
        // both columns would read past the short list.
        for (const QString& b : picture.split(QLatin1Char('|'))) {
            const QStringList at = b.section(QLatin1Char('@'), 1).split(QLatin1Char('-'));
            brackets.push_back({b.section(QLatin1Char('@'), 0, 0).toStdString(), at[0].toInt(), at[1].toInt()});
        }
        std::vector<std::pair<int, int>> ideographs;
        for (QChar c : read) {
            // The columns come from the number of ideographs found so far, read before the new one
            // is added: 0-20, then 24-44, then 48-68. Latin letters and marks take no column of
            // their own. With placed false the list stays empty, which tells the function that the
            // places are not known.
            if (placed && tessary::ocrengine::containsIdeographs(QString(c)))
                ideographs.emplace_back(int(ideographs.size()) * 24, int(ideographs.size()) * 24 + 20);
        }
        QCOMPARE(tessary::ocrengine::quotedBracketsFromPicture(read, ideographs, brackets), line);
    }

    // Ideographs the picture shows as a star or a per cent sign take the
    // mark's place; a per cent sign only after a digit, with the space the
    // picture shows; nothing where the picture's marks are not one for each
    // ideograph read.
    void marksAtIdeographsFromPicture_data()
    {
        // There is one entry for each ideograph, empty where the picture has an ideograph too. The
        // last column has one digit for each ideograph of the reading, "1" where a mark was set.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("marks");  // one for each ideograph, '|' between
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("set");
        // Eight ideographs and eight entries, of which the two in the middle are empty. Three
        // stars go on each side of 命令, which the result column shows as 11100111.
        QTest::newRow("stars around a word") << QStringLiteral("\u96c4\u53cb\u96c4\u547d\u4ee4\u96c4\u96c4\u96c4")
                                             << QStringLiteral("*|*|*|||*|*|*")
                                             << QStringLiteral("***\u547d\u4ee4***") << QStringLiteral("11100111");
        // Four empty entries and " %" for the fifth. The entry brings its space along, so it
        // stands between the digits and the sign.
        QTest::newRow("a per cent sign a space after digits")
            << QStringLiteral("\u5168\u6587\u641c\u7d22\uff1a4237\u54c6") << QStringLiteral("|||| %")
            << QStringLiteral("\u5168\u6587\u641c\u7d22\uff1a4237 %") << QStringLiteral("00001");
        // The entry has no space, so the sign stands right against the digits.
        QTest::newRow("a per cent sign against digits") << QStringLiteral("\u5360\u752866\u5458") << QStringLiteral("||%")
                                                        << QStringLiteral("\u5360\u752866%") << QStringLiteral("001");
        // The space was read and the entry has one as well; the result has a single one.
        QTest::newRow("a per cent sign, the space read") << QStringLiteral("66 \u5458") << QStringLiteral(" %")
                                                         << QStringLiteral("66 %") << QStringLiteral("1");
        // The sign would stand after an ideograph, not after a digit, which no percentage does.
        // The ideograph stays and nothing counts as set.
        QTest::newRow("a per cent sign after no digit") << QStringLiteral("\u7528\u6237\u53f7") << QStringLiteral("||%")
                                                        << QStringLiteral("\u7528\u6237\u53f7") << QStringLiteral("000");
        // Three ideographs but two entries. Nothing is replaced, and the list of what was set
        // still has three places, all of them zero.
        QTest::newRow("fewer marks than ideographs") << QStringLiteral("\u96c4\u547d\u4ee4") << QStringLiteral("*|")
                                                     << QStringLiteral("\u96c4\u547d\u4ee4") << QStringLiteral("000");
        // Two empty entries: the picture agrees that both are ideographs.
        QTest::newRow("ideographs alone") << QStringLiteral("\u547d\u4ee4") << QStringLiteral("|")
                                          << QStringLiteral("\u547d\u4ee4") << QStringLiteral("00");
    }
    void marksAtIdeographsFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, marks);
        QFETCH(QString, line);
        QFETCH(QString, set);
        std::vector<std::string> told;
        // split() keeps the empty parts, and they are needed here: each of them holds the place of
        // an ideograph that is no mark. Leaving them out would shift the stars onto the wrong
        // ones.
        for (const QString& m : marks.split(QLatin1Char('|')))
            told.push_back(m.toStdString());
        // The function fills this list through the pointer, so it is read after the call. It is
        // given to it empty and comes back with one entry for each ideograph.
        std::vector<bool> placed;
        QCOMPARE(tessary::ocrengine::marksAtIdeographsFromPicture(read, told, &placed), line);
        QString got;
        // Written as a string so that a failing row shows the two patterns below each other
        // instead of only saying that they differ.
        for (bool b : placed)
            got += b ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, set);
    }

    // A closing bracket the picture ends in and the reading dropped, set
    // of the last opening one's width (the inner of two too); nothing
    // where the reading closes it already, where the picture's last
    // bracket opens or its last ink is no bracket, or where the brackets
    // then are not the picture's.
    void closingBracketAtEndFromPicture_data()
    {
        // "endsLine" says that the picture's last ink is its last bracket. Both this and the kinds
        // in the picture have to allow a closing bracket before one is added.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("picture");  // the picture's round brackets: '(' opening, ')' closing
        QTest::addColumn<bool>("endsLine");
        QTest::addColumn<QString>("line");
        const QString match = QStringLiteral("\u5339\u914d"), input = QStringLiteral("\u6807\u51c6\u8f93\u5165");
        // The open bracket is full width, and the new one takes its width from it, not from the
        // picture.
        QTest::newRow("full width") << QStringLiteral("\uff08") + match << QStringLiteral("()") << true
                                    << QStringLiteral("\uff08") + match + QStringLiteral("\uff09");
        // The half-width bracket gets a half-width partner although ideographs stand before it.
        QTest::newRow("half width") << QStringLiteral("(") + input << QStringLiteral("()") << true
                                    << QStringLiteral("(") + input + QStringLiteral(")");
        // Two are open and one is closed. The added one closes the outer pair, which makes the
        // four brackets of the picture.
        QTest::newRow("the inner of two") << QStringLiteral("((") + match + QStringLiteral(")") << QStringLiteral("(())") << true
                                          << QStringLiteral("((") + match + QStringLiteral("))");
        // Nothing is open any more, so none is added, though the picture does end in a bracket.
        QTest::newRow("closed already") << QStringLiteral("\uff08") + match + QStringLiteral("\uff09") << QStringLiteral("()")
                                        << true << QStringLiteral("\uff08") + match + QStringLiteral("\uff09");
        // The picture has a closing bracket, but other ink after it. It was lost somewhere inside
        // the line and its place is not known.
        QTest::newRow("no bracket ends the picture") << QStringLiteral("\uff08") + match << QStringLiteral("()") << false
                                                     << QStringLiteral("\uff08") + match;
        // The line ends in an opening bracket, in the picture as in the reading. Its partner is on
        // the next line.
        QTest::newRow("the picture's last bracket opens") << input + QStringLiteral("(") << QStringLiteral("(") << true
                                                          << input + QStringLiteral("(");
        // Two open brackets read; with one added there would be three against the picture's two,
        // so the reading is not brought closer and stays.
        QTest::newRow("more brackets than the picture's") << QStringLiteral("(c") + match + QStringLiteral("(") + input
                                                          << QStringLiteral("()") << true
                                                          << QStringLiteral("(c") + match + QStringLiteral("(") + input;
    }
    void closingBracketAtEndFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, picture);
        QFETCH(bool, endsLine);
        QFETCH(QString, line);
        std::vector<tessary::ocrengine::BracketWidth> brackets;
        // The widths are all given as not told, since only the kind of each bracket matters here.
        for (QChar c : picture)
            brackets.push_back({c == QLatin1Char('('), -1});
        QCOMPARE(tessary::ocrengine::closingBracketAtEndFromPicture(read, brackets, endsLine), line);
    }

    // Colons after Latin text set to the width the picture told, each in
    // its place among the line's colons and semicolons.
    void colonWidthsFromPicture_data()
    {
        // One number for each colon or semicolon of the line: 1 full, 0 half, 2 half with a space
        // after it, -1 not told.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QString>("line");
        // The full-width colon swallows the spaces on both sides, which were its own blanks.
        QTest::newRow("full after Latin, its spaces go") << QStringLiteral("\u663e\u793aURI : 1589 px") << QList<int>{1}
                                                         << QStringLiteral("\u663e\u793aURI\uff1a1589 px");
        // A digit before the colon counts as Latin text.
        QTest::newRow("full after a digit") << QStringLiteral("\u4e0d\u652f\u6301ATN12:") << QList<int>{1}
                                            << QStringLiteral("\u4e0d\u652f\u6301ATN12\uff1a");
        // Only the mark changes; the space after it was read and stays.
        QTest::newRow("half after Latin") << QStringLiteral("\u4fdd\u6301 ID\uff1a 7") << QList<int>{0}
                                          << QStringLiteral("\u4fdd\u6301 ID: 7");
        // With -1 the reading is kept.
        QTest::newRow("not told") << QStringLiteral("\u6587\u4ef6 ID: 7") << QList<int>{-1} << QStringLiteral("\u6587\u4ef6 ID: 7");
        // After an ideograph the code 2 puts the missing space in, while the colon was half width
        // already.
        QTest::newRow("half and its space after an ideograph") << QStringLiteral("\u7a7a\u683c:4 UTF-8") << QList<int>{2}
                                                               << QStringLiteral("\u7a7a\u683c: 4 UTF-8");
        // The same code after Latin text changes the mark and adds the space in one step.
        QTest::newRow("half and its space after Latin") << QStringLiteral("\u4fdd\u6301 ID\uff1a7") << QList<int>{2}
                                                        << QStringLiteral("\u4fdd\u6301 ID: 7");
        // The space is there, and a second one must not come.
        QTest::newRow("the space read already") << QStringLiteral("\u7a7a\u683c: 4") << QList<int>{2}
                                                << QStringLiteral("\u7a7a\u683c: 4");

        // The first colon, after an ideograph, is told 0 and stays with its space; the second,
        // after Latin, becomes full width.
        QTest::newRow("after an ideograph left alone") << QStringLiteral("\u5730\u5740: HEAD:") << QList<int>{0, 1}
                                                       << QStringLiteral("\u5730\u5740: HEAD\uff1a");
        // The semicolon is told full width and yet stays half width. It is counted for the sake of
        // the order, but only colons are set.
        QTest::newRow("semicolons keep their place") << QStringLiteral("a; \u6587\u4ef6ID:7") << QList<int>{1, 1}
                                                     << QStringLiteral("a; \u6587\u4ef6ID\uff1a7");
        // Two colons against one number, so no width is given out.
        QTest::newRow("more marks than the picture") << QStringLiteral("\u6587\u4ef6ID:7 x:") << QList<int>{1}
                                                     << QStringLiteral("\u6587\u4ef6ID:7 x:");
        // At the line's start there is no glyph before the colon. It is treated like one after
        // Latin text, and the space after it goes.
        QTest::newRow("full at the line's start, its space goes") << QStringLiteral(": m32r\u6307\u4ee4") << QList<int>{1}
                                                                  << QStringLiteral("\uff1am32r\u6307\u4ee4");
        // The same place in the other direction; no space is added.
        QTest::newRow("half at the line's start") << QStringLiteral("\uff1am32r\u6307\u4ee4") << QList<int>{0}
                                                  << QStringLiteral(":m32r\u6307\u4ee4");
        // Not told at the start either, so mark and space stay as read.
        QTest::newRow("not told at the line's start") << QStringLiteral(": m32r\u6307\u4ee4") << QList<int>{-1}
                                                      << QStringLiteral(": m32r\u6307\u4ee4");
    }
    void colonWidthsFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QList<int>, widths);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::colonWidthsFromPicture(read, std::vector<int>(widths.begin(), widths.end())), line);
    }

    // A widget label's colons amid the line right after an ideograph set
    // to the widths the picture told; after Latin text, at the line's end,
    // where not told and where the count differs left as read.
    void colonsAfterIdeographsFromPicture_data()
    {
        // The numbers are those of the table before. Here a colon is set when an ideograph stands
        // before it and text after it; the ones after Latin text and at the line's end have
        // functions of their own.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QString>("line");
        // Told full width, the colon swallows the space before it, and the home folder follows
        // directly.
        QTest::newRow("full before a home folder, the space goes")
            << QStringLiteral("\u4fdd\u6301\u7d22\u5f15 :~/\u8bbe\u5b9a") << QList<int>{1}
            << QStringLiteral("\u4fdd\u6301\u7d22\u5f15\uff1a~/\u8bbe\u5b9a");
        // Both colons stand after ideographs. The first is set to half width; the second ends the
        // line and would be left in any case.
        QTest::newRow("half between ideographs") << QStringLiteral("\u8def\u5f84\uff1a\u5185\u5bb9\uff1a") << QList<int>{0, 1}
                                                 << QStringLiteral("\u8def\u5f84:\u5185\u5bb9\uff1a");
        // The code 2 gives the half-width colon here, but no space is added before the ideograph.
        QTest::newRow("half, a space after it told") << QStringLiteral("\u5199\u9519\u8bef\uff1a\u6807\u51c6\u8f93\u51fa")
                                                     << QList<int>{2} << QStringLiteral("\u5199\u9519\u8bef:\u6807\u51c6\u8f93\u51fa");
        // A colon that is not told stays half width, although an ideograph stands before it.
        QTest::newRow("not told") << QStringLiteral("\u73af\u5883:~/\u7236") << QList<int>{-1}
                                  << QStringLiteral("\u73af\u5883:~/\u7236");
        // The letters "pax" stand before the colon, so the number 1 is not used.
        QTest::newRow("after Latin") << QStringLiteral("\u7b49\u540c\u4e8epax:~/") << QList<int>{1}
                                     << QStringLiteral("\u7b49\u540c\u4e8epax:~/");
        // At the line's end the told half width is not used, and the colon stays full width.
        QTest::newRow("at the line's end") << QStringLiteral("\u8bbe\u5907\u5206\u5757\uff1a") << QList<int>{0}
                                           << QStringLiteral("\u8bbe\u5907\u5206\u5757\uff1a");
        // A semicolon takes its number and stays as it is.
        QTest::newRow("a semicolon") << QStringLiteral("\u8def\u5f84;\u5185\u5bb9") << QList<int>{1}
                                     << QStringLiteral("\u8def\u5f84;\u5185\u5bb9");
        // Two colons were read and the picture told one width.
        QTest::newRow("more marks than the picture") << QStringLiteral("\u8def\u5f84\uff1a\u5185\u5bb9\uff1a\u503c") << QList<int>{0}
                                                     << QStringLiteral("\u8def\u5f84\uff1a\u5185\u5bb9\uff1a\u503c");
    }
    void colonsAfterIdeographsFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QList<int>, widths);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::colonsAfterIdeographsFromPicture(read, std::vector<int>(widths.begin(), widths.end())),
                 line);
    }

    // The colon or semicolon that ends a line after an ideograph, set to
    // the width the picture told; anywhere else left as read.
    void lastColonFromPicture_data()
    {
        // A single width, 0 half, 1 full or -1 not told, for the one mark at the end of the line.
        // Colon and semicolon each keep their kind.
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("line");
        // The shared beginning ends in an ideograph, which this function asks for before the mark.
        const QString stem = QStringLiteral("\u5f53\u524d\u652f\u6301\u4e0b\u5217\u5f62\u5f0f");
        // U+FF1A is the full-width colon, made half width here.
        QTest::newRow("half colon") << stem + QChar(0xFF1A) << 0 << stem + QLatin1Char(':');
        // U+FF1B is the full-width semicolon. It becomes ";" and not ":", so the width is mended
        // without judging the kind.
        QTest::newRow("half semicolon") << stem + QChar(0xFF1B) << 0 << stem + QLatin1Char(';');
        // The space before the colon was the left blank of a full-width mark and goes with the
        // change.
        QTest::newRow("full colon, the space before it goes") << stem + QStringLiteral(" :") << 1 << stem + QChar(0xFF1A);
        QTest::newRow("full semicolon") << stem + QLatin1Char(';') << 1 << stem + QChar(0xFF1B);
        // Without a told width the full-width colon stays.
        QTest::newRow("not told") << stem + QChar(0xFF1A) << -1 << stem + QChar(0xFF1A);
        // "pack" ends in a Latin letter, and a colon after Latin text is not this function's to
        // set, even when told full.
        QTest::newRow("after Latin") << QStringLiteral("\u5ffd\u7565\u8be5pack:") << 1 << QStringLiteral("\u5ffd\u7565\u8be5pack:");
        // U+FF0C, a comma, is neither of the two marks and stays.
        QTest::newRow("a comma") << stem + QChar(0xFF0C) << 0 << stem + QChar(0xFF0C);
        // A line that is nothing but a colon has no ideograph before it. The look at the character
        // before the mark must not go past the line's start.
        QTest::newRow("a colon alone") << QStringLiteral(":") << 1 << QStringLiteral(":");
    }
    void lastColonFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(int, width);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::lastColonFromPicture(read, width), line);
    }

    // The colon that ends a widget's label after Latin text, set full
    // width where the picture told it so; one amid the label, one after an
    // ideograph and one the picture did not tell full are left as read.
    void lastColonAfterLatinFromPicture_data()
    {
        // The counterpart of the function above, for a label that ends after Latin text or a
        // bracket. It only widens, so a flag is enough in place of a width.
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("line");
        const QString remove = QStringLiteral("\u5220\u9664");
        // Capitals stand before the colon and the picture tells it full, so it is widened.
        QTest::newRow("after capitals") << remove + QStringLiteral("URLS:") << true << remove + QStringLiteral("URLS\uff1a");
        // The space before the colon goes, the one between the ideograph and "FILE" stays.
        QTest::newRow("the space before it goes") << remove + QStringLiteral(" FILE :") << true << remove + QStringLiteral(" FILE\uff1a");
        // A half-width bracket before the colon counts like Latin text and keeps its own width.
        QTest::newRow("after a bracket") << QStringLiteral("[\u9009\u9879]:") << true << QStringLiteral("[\u9009\u9879]\uff1a");
        // Without the flag the half-width colon is right as it was read.
        QTest::newRow("not told full") << remove + QStringLiteral("URLS:") << false << remove + QStringLiteral("URLS:");
        // The colon is inside the label with text behind it, so the flag does not speak of it.
        QTest::newRow("amid the label") << QStringLiteral("FIXME: \u672a\u77e5") << true << QStringLiteral("FIXME: \u672a\u77e5");
        // After an ideograph the colon is left to lastColonFromPicture, which has the told width
        // to go by.
        QTest::newRow("after an ideograph") << QStringLiteral("\u8bbe\u5907\u5206\u5757:") << true
                                            << QStringLiteral("\u8bbe\u5907\u5206\u5757:");
    }
    void lastColonAfterLatinFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(bool, full);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::lastColonAfterLatinFromPicture(read, full), line);
    }

    // A Chinese full stop is a small ring and a comma has a tail, which small faces make hard to
    // tell. One number for each mark after an ideograph: 1 a ring, 0 a tail, -1 not told.
    void fullStopsFromPicture_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<int>>("shapes");
        QTest::addColumn<QString>("line");
        // The picture has a ring, so the comma read is a full stop.
        QTest::newRow("a ring read as a comma") << QStringLiteral("\u5b57\u4f53\uff0c\u5b83") << QList<int>{1}
                                                << QStringLiteral("\u5b57\u4f53\u3002\u5b83");
        // A Latin stop after an ideograph counts as a mark too. As the full-width one has its own
        // blank, the space after it goes.
        QTest::newRow("read as a Latin stop, its space goes") << QStringLiteral("\u548c\u503c. \u6216\u8005")
                                                              << QList<int>{1} << QStringLiteral("\u548c\u503c\u3002\u6216\u8005");
        // The other direction: a tail in the picture makes the full stop a comma.
        QTest::newRow("a tail read as a full stop") << QStringLiteral("\u5b57\u4f53\u3002\u5b83") << QList<int>{0}
                                                    << QStringLiteral("\u5b57\u4f53\uff0c\u5b83");
        // A tail does not turn a Latin stop into a comma; only the full-width stop is changed by a
        // 0.
        QTest::newRow("a tail read as a Latin stop stays") << QStringLiteral("\u5b57\u4f53.\u5b83") << QList<int>{0}
                                                           << QStringLiteral("\u5b57\u4f53.\u5b83");
        // The enumeration comma between them is a mark as well and takes the -1. Were it not
        // counted, the three numbers would stand against two marks and nothing would be mended.
        QTest::newRow("each in its place") << QStringLiteral("\u5b57\u4f53\uff0c\u5b83\u3001\u5e94\uff0c\u5982")
                                           << QList<int>{1, -1, 0} << QStringLiteral("\u5b57\u4f53\u3002\u5b83\u3001\u5e94\uff0c\u5982");
        // Not told, so the comma stays.
        QTest::newRow("not told") << QStringLiteral("\u5b57\u4f53\uff0c\u5b83") << QList<int>{-1}
                                  << QStringLiteral("\u5b57\u4f53\uff0c\u5b83");
        // Two marks and one number: it could belong to either.
        QTest::newRow("more marks than the picture") << QStringLiteral("\u5b57\u4f53\uff0c\u5b83\uff0c") << QList<int>{1}
                                                     << QStringLiteral("\u5b57\u4f53\uff0c\u5b83\uff0c");
        // The comma after "top" follows a Latin letter and takes no number, so the single 1 falls
        // on the mark after the ideographs.
        QTest::newRow("after Latin, not counted") << QStringLiteral("top, \u5b57\u4f53\uff0c\u5b83") << QList<int>{1}
                                                  << QStringLiteral("top, \u5b57\u4f53\u3002\u5b83");
    }
    void fullStopsFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QList<int>, shapes);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::fullStopsFromPicture(read, std::vector<int>(shapes.begin(), shapes.end())), line);
    }

    // A comma read half-width with a space before it, or full width right
    // after a glyph, told by the room the picture shows about it.
    void commaWidthsFromPicture_data()
    {
        // One number for each comma of either width: 1 has the room of a full-width one, 2 that of
        // a half-width one between ideographs, and 0 asks for no change.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<int>>("rooms");
        QTest::addColumn<QString>("line");
        // Both spaces around the half-width comma go, since they were the room of the full-width
        // one.
        QTest::newRow("after a Latin word") << QStringLiteral("\u662f ERR , \u5219 <\u53c2\u6570>") << QList<int>{1}
                                            << QStringLiteral("\u662f ERR\uff0c\u5219 <\u53c2\u6570>");
        // Latin words on both sides do not matter; the room in the picture decides.
        QTest::newRow("between Latin words") << QStringLiteral("INTEGER \u6216 ATOM , selection") << QList<int>{1}
                                             << QStringLiteral("INTEGER \u6216 ATOM\uff0cselection");
        // Three commas, three numbers. The second is already full width and only uses up its
        // number, and the last stays with its space.
        QTest::newRow("each in its place") << QStringLiteral("\u662f 0 , 1 \u8fd8\u6709 2\uff0c\u6216 a, b") << QList<int>{1, 1, 0}
                                           << QStringLiteral("\u662f 0\uff0c1 \u8fd8\u6709 2\uff0c\u6216 a, b");
        // A space before the comma is no proof of a full-width one. The picture shows no such
        // room, so the space stays too.
        QTest::newRow("half-width after a space stays") << QStringLiteral("\u8c03\u7528 swapon ,\u4f7f\u6240\u6709")
                                                        << QList<int>{0} << QStringLiteral("\u8c03\u7528 swapon ,\u4f7f\u6240\u6709");
        // Room for a full-width comma, but no space was read before it. This function mends only
        // the fault that comes with that space.
        QTest::newRow("no space before: not this fault") << QStringLiteral("\u6587\u4ef6,\u53cd\u8fc7\u6765") << QList<int>{1}
                                                         << QStringLiteral("\u6587\u4ef6,\u53cd\u8fc7\u6765");
        // The first comma, told 2 between two ideographs, becomes half width; the second, told 0,
        // stays full width.
        QTest::newRow("half-width between ideographs") << QStringLiteral("\u5bf9\u4e8e\u7528\u6237\uff0c\u663e\u793a\uff0c\u5f53\u524d")
                                                       << QList<int>{2, 0}
                                                       << QStringLiteral("\u5bf9\u4e8e\u7528\u6237,\u663e\u793a\uff0c\u5f53\u524d");
        // The code 2 is for a comma that stands right after a glyph. With a space before it the
        // reading is left.
        QTest::newRow("half-width room, read with a space: not this fault")
            << QStringLiteral("\u5bf9\u4e8e 0 \uff0c1") << QList<int>{2} << QStringLiteral("\u5bf9\u4e8e 0 \uff0c1");
        // Two commas were read and one was measured.
        QTest::newRow("more commas than the picture") << QStringLiteral("ERR , \u5219 a, b") << QList<int>{1}
                                                      << QStringLiteral("ERR , \u5219 a, b");
    }
    void commaWidthsFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QList<int>, rooms);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::commaWidthsFromPicture(read, std::vector<int>(rooms.begin(), rooms.end())), line);
    }

    // Commas read half width between a Latin glyph and an ideograph where
    // the picture shows a full-width one set at the left of its square.
    void fullCommasFromPicture_data()
    {
        // One flag for each comma of either width, true where it stands at the left of a full
        // square. A comma is set when a Latin glyph or digit is before it and an ideograph after
        // it.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<bool>>("left");
        QTest::addColumn<QString>("line");
        // A digit before and an ideograph after: the comma becomes full width, and the colon later
        // in the line is not touched.
        QTest::newRow("a status bar's") << QStringLiteral("\u884c9,\u52179 \u7a7a\u683c:4 UTF-8 C") << QList<bool>{true}
                                        << QStringLiteral("\u884c9\uff0c\u52179 \u7a7a\u683c:4 UTF-8 C");
        // The space read after the comma is the empty rest of its square and goes.
        QTest::newRow("read with a space after it") << QStringLiteral("\u884c9, \u5217 16") << QList<bool>{true}
                                                    << QStringLiteral("\u884c9\uff0c\u5217 16");
        // The first comma is told half width. The third was read full width and still takes a
        // flag, without which the order would not fit.
        QTest::newRow("each in its place") << QStringLiteral("a,\u662f b,\u5426 c\uff0c\u5bf9") << QList<bool>{false, true, true}
                                           << QStringLiteral("a,\u662f b\uff0c\u5426 c\uff0c\u5bf9");
        // All three flags are true and none is used: before a Latin letter, after an ideograph,
        // and at the line's end the neighbours are not the ones this function asks for.
        QTest::newRow("before Latin, after an ideograph, at the end: stays")
            << QStringLiteral("9,a \u884c,\u5217 9,") << QList<bool>{true, true, true} << QStringLiteral("9,a \u884c,\u5217 9,");
        // Two commas and one flag, so even the one that fits stays.
        QTest::newRow("more commas than the picture") << QStringLiteral("\u884c9,\u52179, 8") << QList<bool>{true}
                                                      << QStringLiteral("\u884c9,\u52179, 8");
    }
    void fullCommasFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QList<bool>, left);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::fullCommasFromPicture(read, std::vector<bool>(left.begin(), left.end())), line);
    }

    // A full-width comma read at a line's end where the picture shows the
    // line's commas half width; only after an ideograph.
    void lastCommaHalfFromPicture_data()
    {
        // The flag speaks of the line as a whole: its commas are half width in the picture. The
        // last one is set to match, as there is no ideograph after it to tell its width.
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("half");
        QTest::addColumn<QString>("line");
        // The line's first comma was read half width already, and the last is brought in line with
        // it.
        QTest::newRow("after an ideograph") << QStringLiteral("\u9996\u5148,\u5176\u6b21\uff0c") << true
                                            << QStringLiteral("\u9996\u5148,\u5176\u6b21,");
        // Without the flag the two widths stay side by side.
        QTest::newRow("the picture tells none") << QStringLiteral("\u9996\u5148,\u5176\u6b21\uff0c") << false
                                                << QStringLiteral("\u9996\u5148,\u5176\u6b21\uff0c");
        // After a Latin letter the comma stays full width although the flag is set.
        QTest::newRow("after Latin: stays") << QStringLiteral("\u53d8\u91cf LC_ALL\uff0c") << true
                                            << QStringLiteral("\u53d8\u91cf LC_ALL\uff0c");
        // The only comma is inside the line, and this function looks at the end alone.
        QTest::newRow("not at the end: stays") << QStringLiteral("\u9996\u5148\uff0c\u5176\u6b21") << true
                                               << QStringLiteral("\u9996\u5148\uff0c\u5176\u6b21");
    }
    void lastCommaHalfFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(bool, half);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::lastCommaHalfFromPicture(read, half), line);
    }

    // Commas read half width right between two Latin glyphs where the
    // picture shows full-width ones set at the left of their squares.
    void commasAmidLatinFromPicture_data()
    {
        // The flags are those of fullCommasFromPicture. The neighbours differ: here a Latin glyph
        // or digit stands on both sides, with no space between.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<bool>>("left");
        QTest::addColumn<QString>("line");
        // Both words touch the comma, and the flag makes it full width.
        QTest::newRow("between words") << QStringLiteral("\u4e0e CVS,RCS \u6216\u8005 SCCS") << QList<bool>{true}
                                       << QStringLiteral("\u4e0e CVS\uff0cRCS \u6216\u8005 SCCS");
        // Only the first of the three commas is told. The one after an ideograph and the one in
        // "a,b" take their false flags and stay.
        QTest::newRow("each in its place") << QStringLiteral("(\u4f8b\u5982:u+s,go-rw\u4e3a\u7528\u6237, a,b)")
                                           << QList<bool>{true, false, false}
                                           << QStringLiteral("(\u4f8b\u5982:u+s\uff0cgo-rw\u4e3a\u7528\u6237, a,b)");
        // The two commas that were read full width use up the last two flags, so the first flag
        // falls on the half-width one.
        QTest::newRow("full-width ones read so count") << QStringLiteral("\u5206\u522b\u662f0,1\uff0c2\uff0c3") << QList<bool>{true, true, true}
                                                       << QStringLiteral("\u5206\u522b\u662f0\uff0c1\uff0c2\uff0c3");
        // A space after the comma is how a Latin list is set, so the comma stays half width
        // despite its flag.
        QTest::newRow("a space after it: stays") << QStringLiteral("\u8868\u793a a, b") << QList<bool>{true}
                                                 << QStringLiteral("\u8868\u793a a, b");
        // An ideograph stands before the comma, so this rule does not reach it.
        QTest::newRow("after an ideograph: not this rule") << QStringLiteral("\u5206\u7ec4,socket") << QList<bool>{true}
                                                           << QStringLiteral("\u5206\u7ec4,socket");
        // Two commas against one flag: neither is changed.
        QTest::newRow("more commas than the picture") << QStringLiteral("\u4e0e CVS,RCS,SCCS") << QList<bool>{true}
                                                      << QStringLiteral("\u4e0e CVS,RCS,SCCS");
    }
    void commasAmidLatinFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QList<bool>, left);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::commasAmidLatinFromPicture(read, std::vector<bool>(left.begin(), left.end())), line);
    }

    // This works from the reading alone, without the picture. A comma of either width right before
    // a full-width one is the same mark seen twice, and the full-width one remains.
    void commaReadTwice_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("mended");
        // The half-width comma comes first and is dropped. The number before it and the ideograph
        // after it then stand against the one full-width mark.
        QTest::newRow("after a number") << QStringLiteral("行10,\uFF0C列12空格:4 UTF-8 C")
                                        << QStringLiteral("行10\uFF0C列12空格:4 UTF-8 C");
        // Two full-width commas side by side become one.
        QTest::newRow("two full-width ones") << QStringLiteral("不存在的情况下\uFF0C\uFF0C才可以读取")
                                             << QStringLiteral("不存在的情况下\uFF0C才可以读取");
        // A single full-width comma is no repetition.
        QTest::newRow("a full-width one alone") << QStringLiteral("行9\uFF0C列9") << QStringLiteral("行9\uFF0C列9");
        // A single half-width comma stays and is not widened here.
        QTest::newRow("a half-width one alone") << QStringLiteral("行9,列9") << QStringLiteral("行9,列9");
        // The order matters: half-width commas after a full-width one are a usage text's own, so
        // none of the three is dropped.
        QTest::newRow("a half-width one after the full-width one")
            << QStringLiteral("参数[参数\uFF0C,,]") << QStringLiteral("参数[参数\uFF0C,,]");
    }
    void commaReadTwice()
    {
        QFETCH(QString, read);
        QFETCH(QString, mended);
        QCOMPARE(tessary::ocrengine::commaReadTwice(read), mended);
    }

    // No picture is asked here, since a button's label is known to end in an ellipsis. The three
    // dots have to close the label and stand right against a word.
    void buttonEllipsis_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("label");
        // Three characters become the one U+2026.
        QTest::newRow("after a word") << QStringLiteral("Browse...") << QStringLiteral("Browse\u2026");
        // A space inside the label is no hindrance; only what stands right before the dots counts.
        QTest::newRow("after two words") << QStringLiteral("Save As...") << QStringLiteral("Save As\u2026");
        // An ellipsis read as one character stays, so the function may run twice.
        QTest::newRow("read as one already") << QStringLiteral("Open\u2026") << QStringLiteral("Open\u2026");
        // Dots with no word before them are the whole label and stay three.
        QTest::newRow("dots alone") << QStringLiteral("...") << QStringLiteral("...");
        // The space before the dots parts them from the word, and they stay.
        QTest::newRow("after a space") << QStringLiteral("More ...") << QStringLiteral("More ...");
        // The last three of four dots also follow a dot, not a word, so they are not taken.
        QTest::newRow("four dots") << QStringLiteral("Wait....") << QStringLiteral("Wait....");
        // The dots are followed by a bracket and a word, so they do not end the label.
        QTest::newRow("inside the label") << QStringLiteral("[OPTION...] now") << QStringLiteral("[OPTION...] now");
    }
    void buttonEllipsis()
    {
        QFETCH(QString, read);
        QFETCH(QString, label);
        QCOMPARE(tessary::ocrengine::buttonEllipsis(read), label);
    }

    // The rule needs ideographs in the line and a reading that could be nothing else: a stem, a
    // slash and a ring, or the first two run together. What stands beside it decides whether it is
    // a number, a path or a word.
    void inputOutput_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("line");
        // Both letters were read as digits. The ideographs right before and after them rule out a
        // fraction in a longer number.
        QTest::newRow("digits for the letters") << QStringLiteral("紧急1/0事件：") << QStringLiteral("紧急I/O事件：");
        // At the line's start one side is open, and the ideograph after it is enough.
        QTest::newRow("a digit for the stem") << QStringLiteral("1/O就绪") << QStringLiteral("I/O就绪");
        // Small letters are mended to capitals, not just the "l" to an "I".
        QTest::newRow("a small l and o") << QStringLiteral("更多地使用磁盘l/o而不是内存") << QStringLiteral("更多地使用磁盘I/O而不是内存");
        // Stem and slash together look like a "y". Two characters become three.
        QTest::newRow("stem and slash run together") << QStringLiteral("套接字yo超时：") << QStringLiteral("套接字I/O超时：");
        // The same run together as a capital "V". The "O" was read right.
        QTest::newRow("as a capital V") << QStringLiteral("写出错：软性VO可行") << QStringLiteral("写出错：软性I/O可行");
        // A full-width colon before it is as good a border as an ideograph.
        QTest::newRow("after a full-width colon") << QStringLiteral("多个角色：1/0可行") << QStringLiteral("多个角色：I/O可行");
        // The right reading stays.
        QTest::newRow("read right") << QStringLiteral("I/O可行") << QStringLiteral("I/O可行");
        // A space between it and the ideographs is kept, and the mend is made all the same.
        QTest::newRow("spaced from the ideographs") << QStringLiteral("1/O 就绪") << QStringLiteral("I/O 就绪");
        // "vO" with a space on both sides and "vi" before a space are not taken, though both hold
        // the "v" that can stand for stem and slash.
        QTest::newRow("a version") << QStringLiteral("协议 vO 和vi 能力") << QStringLiteral("协议 vO 和vi 能力");
        // A digit before the "1" makes it a longer number, here 11 over 0.
        QTest::newRow("a fraction in a number") << QStringLiteral("比例11/0可行") << QStringLiteral("比例11/0可行");
        // A slash before the "1" makes it a folder in a path.
        QTest::newRow("a path") << QStringLiteral("目录/1/0文件") << QStringLiteral("目录/1/0文件");
        // "vo" at the head of a longer word is part of that word.
        QTest::newRow("a longer word") << QStringLiteral("使用voice模式") << QStringLiteral("使用voice模式");
        // The line holds two of the misreadings, but no ideograph, so it stays.
        QTest::newRow("no ideographs") << QStringLiteral("divide 1/0 yo") << QStringLiteral("divide 1/0 yo");
    }
    void inputOutput()
    {
        QFETCH(QString, read);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::inputOutput(read), line);
    }

    // The picture gives only the number of slashes it shows. The repairs may use up as many as the
    // reading lacks, and none when it lacks none.
    void pathSlashesFromPicture_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<QString>("line");
        // The reading has no slash and the picture one, so "IO" gets it between its letters.
        QTest::newRow("I/O as two capitals") << QStringLiteral("IO可行记录过大") << 1 << QStringLiteral("I/O可行记录过大");
        // The letters are mended to capitals along with the slash, and the space after them stays.
        QTest::newRow("I/O as l and o, spaced") << QStringLiteral("lo 可行") << 1 << QStringLiteral("I/O 可行");
        // "LO" against ideographs on both sides is a further reading of the same two letters.
        QTest::newRow("I/O after ideographs") << QStringLiteral("可能需要LO无信息") << 1 << QStringLiteral("可能需要I/O无信息");
        // Two slashes read and three drawn. The "y" after "home" is the missing one and is
        // replaced, not kept beside it.
        QTest::newRow("the slash after home as a y") << QStringLiteral("获取：/homeyoption/纳秒") << 3
                                                   << QStringLiteral("获取：/home/option/纳秒");
        // The capital before "home" is the path's first slash. That makes three, as the picture
        // has.
        QTest::newRow("the first slash as a capital") << QStringLiteral("Ahome/groups/编辑提交") << 3
                                                    << QStringLiteral("/home/groups/编辑提交");
        // The "V" becomes the first slash, which uses up the one that was missing. The "y" stands
        // before a slash that was read, so it is dropped and not turned into another.
        QTest::newRow("both, and a y before a slash") << QStringLiteral("Vhomey/touch/规范") << 3
                                                    << QStringLiteral("/home/touch/规范");
        // One read and two drawn, so one may be put in. The "y" takes it, and the path stays
        // without a slash at its start.
        QTest::newRow("one slash shown of two lost") << QStringLiteral("homeylists/根目录") << 2
                                                   << QStringLiteral("home/lists/根目录");
        // Two read and two drawn. Neither "IO" nor the "y" is touched, as there is no slash left
        // to give.
        QTest::newRow("no slash more in the picture") << QStringLiteral("IO可行 /homeyact/") << 2
                                                    << QStringLiteral("IO可行 /homeyact/");
        // "IOT" goes on after the two letters, so it is another word, although a slash is missing
        // somewhere.
        QTest::newRow("a longer word") << QStringLiteral("IOT 陷阱") << 1 << QStringLiteral("IOT 陷阱");
        // The "10" after the month is a number. Digits are not taken for the two letters in this
        // function.
        QTest::newRow("a number of two digits") << QStringLiteral("38057八月10 01:54") << 1 << QStringLiteral("38057八月10 01:54");
        // "homey" is followed by a space and not by the rest of a path, so its "y" is a letter.
        QTest::newRow("a word of its own") << QStringLiteral("homey 的家") << 1 << QStringLiteral("homey 的家");
        // Three slashes are drawn and two read, yet without ideographs nothing is changed.
        QTest::newRow("no ideographs") << QStringLiteral("IO lo /homeyact/") << 3 << QStringLiteral("IO lo /homeyact/");
    }
    void pathSlashesFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(int, drawn);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::pathSlashesFromPicture(read, drawn), line);
    }

    // Stars set on both sides of a Chinese word, told from the reading alone: one star read right
    // shows what the mark on the other side was.
    void starsAroundWord_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("line");
        // The closing star is there, so the curly quote that opens is the other star. The
        // full-width colon after it stays.
        QTest::newRow("opening star as a quote") << QStringLiteral("\u201C无效*：字符超出范围") << QStringLiteral("*无效*：字符超出范围");
        // Ideographs right before the quote do not hinder the mend.
        QTest::newRow("after ideographs") << QStringLiteral("光标\u201C无效*") << QStringLiteral("光标*无效*");
        // The plus becomes a star because a star opens the word and a mark follows it.
        QTest::newRow("closing star as a plus") << QStringLiteral("*无效+：") << QStringLiteral("*无效*：");
        // The quote has its closing partner, so it is real, and the star inside is the word's own.
        QTest::newRow("a quote closed") << QStringLiteral("\u201C无效*\u201D") << QStringLiteral("\u201C无效*\u201D");
        // A digit follows the plus, so it is a sum and no closing star.
        QTest::newRow("a sum") << QStringLiteral("*结果+1") << QStringLiteral("*结果+1");
        // Between the marks stands a Latin word; the rule is for Chinese words only.
        QTest::newRow("Latin between") << QStringLiteral("\u201Cabc*") << QStringLiteral("\u201Cabc*");
    }
    void starsAroundWord()
    {
        QFETCH(QString, read);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::starsAroundWord(read), line);
    }

    // Of an opening and a closing bracket of different kinds the closing one is believed, and the
    // opening one is set to match. A bracket that has a partner of its own kind is left.
    void bracketPairsMatched_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("line");
        // The square bracket closes the lenticular one, so both become square.
        QTest::newRow("lenticular opening, square closing") << QStringLiteral("【=大小]") << QStringLiteral("[=大小]");
        // The text before the bracket does not matter to the pair.
        QTest::newRow("amid a label") << QStringLiteral("断开的管道【标签更新]") << QStringLiteral("断开的管道[标签更新]");
        // The space before the closing bracket and the spaced colon stay; only the first character
        // changes.
        QTest::newRow("with an ellipsis") << QStringLiteral("【参数... ] : 2310秒") << QStringLiteral("[参数... ] : 2310秒");
        // The lenticular pair is complete, and the square pair after it is another one.
        QTest::newRow("a lenticular pair") << QStringLiteral("【注意】请看[1]") << QStringLiteral("【注意】请看[1]");
        // A bracket alone between quotes has no partner to go by. It is a message that names a
        // bracket, and there the half-width square one is meant.
        QTest::newRow("quoted alone") << QStringLiteral("缺少`】'") << QStringLiteral("缺少`]'");
        // The same with double quotes and a space before them.
        QTest::newRow("quoted alone, double quotes") << QStringLiteral("缺少 \"】\"") << QStringLiteral("缺少 \"]\"");
        // A round bracket closes the curly one, so the curly one was round.
        QTest::newRow("curly opening, round closing") << QStringLiteral("非法指令：{未定义的)") << QStringLiteral("非法指令：(未定义的)");
        // The round bracket at the end closes the one before "OBSTACK". The curly one is open for
        // its own sake, as code often is on one line.
        QTest::newRow("code's braces") << QStringLiteral("定义({ struct obstack (OBSTACK)") << QStringLiteral("定义({ struct obstack (OBSTACK)");
        // The curly bracket does have its partner further on, so the round one between them must
        // not change it.
        QTest::newRow("a curly pair") << QStringLiteral("{未定义的)和}") << QStringLiteral("{未定义的)和}");
        // The same mismatch as in the first row, but with no ideograph in the line.
        QTest::newRow("no ideographs") << QStringLiteral("【abc]") << QStringLiteral("【abc]");
    }
    void bracketPairsMatched()
    {
        QFETCH(QString, read);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::bracketPairsMatched(read), line);
    }

    // A half-width colon with a space before it and an ideograph after it is a full-width one,
    // whose blanks were read as spaces. It is mended only when no ideograph stands right before
    // the space.
    void spacedColonBeforeIdeograph_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("line");
        // The quote is the glyph before the colon. Both spaces go with the change.
        QTest::newRow("after a quote") << QStringLiteral("缺少')' : 插件程序分离头指针") << QStringLiteral("缺少')'\uFF1A插件程序分离头指针");
        QTest::newRow("after a double quote") << QStringLiteral("需要\")\" : 不能对包文件调用fstat")
                                              << QStringLiteral("需要\")\"\uFF1A不能对包文件调用fstat");
        // The space after the colon may be missing; the one before it is what counts.
        QTest::newRow("no space after it") << QStringLiteral("真实 GID :未知") << QStringLiteral("真实 GID\uFF1A未知");
        // A quote follows the colon, not an ideograph, so the command's argument stays. The
        // Chinese later in the line is too far off.
        QTest::newRow("Latin after it") << QStringLiteral("tr : '\\n' 替换") << QStringLiteral("tr : '\\n' 替换");
        // A Latin word follows the colon, and the line stays in spite of the ideographs at both
        // its ends.
        QTest::newRow("a Latin word after it") << QStringLiteral("选项 a : b 中文") << QStringLiteral("选项 a : b 中文");
        // An ideograph stands before the colon, which this function leaves alone.
        QTest::newRow("after an ideograph") << QStringLiteral("路径 : 内容") << QStringLiteral("路径 : 内容");
        // Without the space before it the colon stays half width, with the space after it.
        QTest::newRow("set against the word") << QStringLiteral("缺少')': 插件") << QStringLiteral("缺少')': 插件");
    }
    void spacedColonBeforeIdeograph()
    {
        QFETCH(QString, read);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::spacedColonBeforeIdeograph(read), line);
    }

    // "run" is the first reading, which closes the path up but misreads its slashes; "again" has
    // the slashes and puts spaces before them. The result is the second reading without those
    // spaces, or the second reading as it is.
    void pathSpacesJoined_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("joined");
        // The run has "yV" where the second reading has a space and a slash. The space goes, as
        // the run has none at all.
        QTest::newRow("one slash") << QStringLiteral("/homeyVlike/") << QStringLiteral("/home /like/") << QStringLiteral("/home/like/");
        // Each space before a slash goes, not only the first.
        QTest::newRow("every slash") << QStringLiteral("/homeyaybyc/") << QStringLiteral("/home /a /b /c/") << QStringLiteral("/home/a/b/c/");
        // A path may start with "~/" too. The small "l" of "lib" comes from the second reading,
        // not from the run.
        QTest::newRow("a home folder") << QStringLiteral("~/srcyLib/") << QStringLiteral("~/src /lib/") << QStringLiteral("~/src/lib/");
        // The run was read with spaces of its own, so they are in the picture and stay.
        QTest::newRow("the run holds spaces") << QStringLiteral("cp /a /b") << QStringLiteral("cp /a /b") << QStringLiteral("cp /a /b");
        // "or" stands as a word between two paths. Taking out its spaces would run them together,
        // so the second reading is returned unchanged.
        QTest::newRow("words between paths") << QStringLiteral("/a/b和/c/") << QStringLiteral("/a/b or /c/") << QStringLiteral("/a/b or /c/");
        // The text does not begin like a path, so the space before its slash is not taken for a
        // fault.
        QTest::newRow("a slash after a space alone") << QStringLiteral("and/or") << QStringLiteral("and /or") << QStringLiteral("and /or");
    }
    void pathSpacesJoined()
    {
        QFETCH(QString, run);
        QFETCH(QString, again);
        QFETCH(QString, joined);
        QCOMPARE(tessary::ocrengine::pathSpacesJoined(run, again), joined);
    }

    // This gives a yes or no and no text: true when the second reading is the run and exactly one
    // letter or digit more, and the run ends in a slash. That character is a stroke the first
    // reading left out.
    void strokeAfterPathSlash_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("again");
        QTest::addColumn<bool>("stroke");
        // The run "~/" is the beginning of "~/j", and the one character more is a letter.
        QTest::newRow("a letter after a home folder") << QStringLiteral("~/") << QStringLiteral("~/j") << true;
        // A digit counts as a letter does.
        QTest::newRow("a digit after a path") << QStringLiteral("/home/a/") << QStringLiteral("/home/a/3") << true;
        // The same text twice, so nothing stands after the slash.
        QTest::newRow("read as the run") << QStringLiteral("~/") << QStringLiteral("~/") << false;
        // A bar is neither a letter nor a digit and may as well be the text cursor, so it does not
        // count.
        QTest::newRow("a mark after the slash") << QStringLiteral("~/") << QStringLiteral("~/|") << false;
        // One letter more, but the run does not end in a slash.
        QTest::newRow("no slash at the end") << QStringLiteral("/home/a") << QStringLiteral("/home/ab") << false;
        // The second reading does not begin with the run. Its length alone would fit, so the
        // beginning has to be compared.
        QTest::newRow("the run read otherwise") << QStringLiteral("~/") << QStringLiteral("~fi") << false;
        // Two characters more are a name the first reading would hardly miss, and the answer is
        // no.
        QTest::newRow("two more") << QStringLiteral("~/") << QStringLiteral("~/ab") << false;
    }
    void strokeAfterPathSlash()
    {
        QFETCH(QString, run);
        QFETCH(QString, again);
        QFETCH(bool, stroke);
        QCOMPARE(tessary::ocrengine::strokeAfterPathSlash(run, again), stroke);
    }

    // Quotes of Latin lines: a curly opening quote closed by a straight
    // one is straight, a backquote read as a mark before a short quoted
    // word is put back; quotes set curly both ways, a home folder and the
    // marks of code stay.
    void latinQuotes_data()
    {
        // The closing straight quote is what gives the opening mark away. The row decides between
        // two results: a curly single quote becomes a straight one, while a star, a tilde or a
        // curly double quote becomes a backquote.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("line");
        // The quoted text is a single slash, so even one mark that is no letter may stand between
        // the quotes.
        QTest::newRow("curly opening") << QStringLiteral("wildcards do not match \u2018/'") << QStringLiteral("wildcards do not match '/'");
        // The quoted phrase may hold spaces and slashes, and the closing quote is found at its
        // end.
        QTest::newRow("curly opening of a phrase")
            << QStringLiteral("e.g., \u2018rmdir -p a/b/c' is similar") << QStringLiteral("e.g., 'rmdir -p a/b/c' is similar");
        // The star has no space after it and the closing quote comes soon, so it is the backquote.
        // The brackets and the colon stay.
        QTest::newRow("backquote as a star") << QStringLiteral("missing *]':") << QStringLiteral("missing `]':");
        // The tilde is followed by a bracket and a quote, not by a slash, so it is no home folder.
        QTest::newRow("backquote as a tilde") << QStringLiteral("FILE PATH expected ~)'") << QStringLiteral("FILE PATH expected `)'");
        // The quoted text may be a word of letters as well as marks.
        QTest::newRow("backquote before a word") << QStringLiteral("Label conflicts with *Rx'") << QStringLiteral("Label conflicts with `Rx'");
        // A curly double quote closed by a single straight one is no pair, so the first is a
        // backquote. The end of the comment keeps its star.
        QTest::newRow("backquote as a double quote") << QStringLiteral("But better use \u201Csysconf'. */")
                                                     << QStringLiteral("But better use `sysconf'. */");
        // Each of the two is matched with the quote that closes its own word.
        QTest::newRow("two of them") << QStringLiteral("define \u201Cucontext_t' and \u201Cmcontext_t'. */")
                                     << QStringLiteral("define `ucontext_t' and `mcontext_t'. */");
        // The double quotes are a pair. The apostrophe later in the line must not be taken for the
        // quote that closes the first of them.
        QTest::newRow("double quotes stay") << QStringLiteral("say \u201Chello\u201D, it's") << QStringLiteral("say \u201Chello\u201D, it's");
        // The straight quote has a letter right after it, so it is an apostrophe and closes
        // nothing.
        QTest::newRow("an apostrophe in the word") << QStringLiteral("\u201Cint's and") << QStringLiteral("\u201Cint's and");
        // Both are curly, so they agree and stay.
        QTest::newRow("curly both ways") << QStringLiteral("only one \u2018else\u2019 per conditional")
                                         << QStringLiteral("only one \u2018else\u2019 per conditional");
        // The curly apostrophe comes before the pair and is not taken for its closing quote.
        QTest::newRow("an apostrophe after") << QStringLiteral("Can\u2019t open \u2018x\u2019") << QStringLiteral("Can\u2019t open \u2018x\u2019");
        // A tilde before a slash is the home folder, although a quote follows the word.
        QTest::newRow("home folder") << QStringLiteral("cannot open ~/x'") << QStringLiteral("cannot open ~/x'");
        // The star of a pointer is followed by a name too, but that name is not closed by a quote;
        // the quotes further on are a pair of their own.
        QTest::newRow("a pointer") << QStringLiteral("char *p = 'a';") << QStringLiteral("char *p = 'a';");
        // The quote in "don't" is inside a word, so the star of the glob has nothing that closes
        // it.
        QTest::newRow("a glob") << QStringLiteral("ls *.c don't") << QStringLiteral("ls *.c don't");
    }
    void latinQuotes()
    {
        QFETCH(QString, read);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::latinQuotes(read), line);
    }

    // Abbreviated commit hashes read with letters for digits get their
    // digits; words and numbers that are no hashes stay.
    // A Latin line's backquotes as the picture leans them, where the
    // reading holds as many quotes, single and double alike.
    void troffQuotes_data()
    {
        // The troff way of quoting opens with two backquotes and closes with two straight ticks.
        // The opening pair is read right in these rows and shows that a double quote after it
        // stands for the closing ticks.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("line");
        // One character becomes two, and the text quoted is a single hyphen.
        QTest::newRow("closed by a double quote") << QStringLiteral("使用``-\"作为文件参数.") << QStringLiteral("使用``-''作为文件参数.");
        // A curly closing double quote is mended like a straight one.
        QTest::newRow("closed by a curly one") << QStringLiteral("``text\u201d类型时") << QStringLiteral("``text''类型时");
        // Each opening pair is matched with its own closing one. The second is right already and
        // does not change.
        QTest::newRow("two in a line") << QStringLiteral("``a\" and ``b''") << QStringLiteral("``a'' and ``b''");
        // A double quote with no backquotes before it is left.
        QTest::newRow("no backquotes before it") << QStringLiteral("script\"。") << QStringLiteral("script\"。");
        // A lone tick stands between the backquotes and the double quote. What closes the pair is
        // then unclear, and the line stays.
        QTest::newRow("another quote between") << QStringLiteral("``a' b\"") << QStringLiteral("``a' b\"");
        // The two ticks were read as a single and a double quote side by side. They come out as
        // two ticks and not three.
        QTest::newRow("closed by a single and a double quote")
            << QStringLiteral("(\u53c2\u89c1\u7684\u91cd\u5b9a\u5411(``Redirection'\")\u7ae0\u8282\u3002)")
            << QStringLiteral("(\u53c2\u89c1\u7684\u91cd\u5b9a\u5411(``Redirection'')\u7ae0\u8282\u3002)");
        // Two double quotes for two ticks: each stands for one, so there are two in the result.
        QTest::newRow("closed by a doubled double quote") << QStringLiteral("(``ANSI C\"\")\u6807\u51c6")
                                                           << QStringLiteral("(``ANSI C'')\u6807\u51c6");
        // The single quote has a space after it and the double quotes are a pair, so none of them
        // closes the backquotes.
        QTest::newRow("a double quote after a closing single stays") << QStringLiteral("``a' \"b\"") << QStringLiteral("``a' \"b\"");
    }
    void troffQuotes()
    {
        QFETCH(QString, read);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::troffQuotes(read), line);
    }

    // Text quoted as troff sets it amid ideographs, its quotes told by the
    // picture's groups of ticks and the text they stand against.
    void troffQuotesFromPicture_data()
    {
        // Each group is a run of ticks as drawn, from left to right: backquotes where they lean,
        // "'" or "|" where they do not, and a double quote for a mark that is one character. The
        // groups are matched with the runs of quotes read, so both must be as many.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("line");
        // "``standard output''; ``standard error''" amid ideographs.
        const QString painted = QStringLiteral("\u88ab\u79f0\u4e3a``standard output'';\u9519\u8bef\u6d41\u88ab\u79f0\u4e3a``standard error''\u3002");
        // Four runs read, four groups drawn. The upright pair "||" closes as well as "''" does:
        // where a run stands, before or after its word, decides whether it opens.
        QTest::newRow("pairs read as curly and double quotes")
            << QStringLiteral("\u88ab\u79f0\u4e3a\u2018standard output\";\u9519\u8bef\u6d41\u88ab\u79f0\u4e3a\u2018standard error\"\u3002")
            << QStringList{QStringLiteral("``"), QStringLiteral("||"), QStringLiteral("``"), QStringLiteral("''")} << painted;
        // Small faces draw the backquotes upright.
        QTest::newRow("upright backquotes")
            << QStringLiteral("\u88ab\u79f0\u4e3a\"standard output'\";\u9519\u8bef\u6d41\u88ab\u79f0\u4e3a\u201cstandard error''\u3002")
            << QStringList{QStringLiteral("''"), QStringLiteral("''"), QStringLiteral("''"), QStringLiteral("''")} << painted;
        // One group and one run. The letter before it and the ideograph after it make it a closing
        // pair.
        QTest::newRow("a closing pair after a bracket's word")
            << QStringLiteral("\u5316y\"\u683c\u5f0f") << QStringList{QStringLiteral("''")} << QStringLiteral("\u5316y''\u683c\u5f0f");
        // Single ticks: the curly double quote becomes one backquote, not two, since the group has
        // one. The closing tick is right as read.
        QTest::newRow("a single backquote") << QStringLiteral("\u9ed8\u8ba4\uff08\u53c2\u89c1\u201cU'\uff09") << QStringList{QStringLiteral("`"), QStringLiteral("|")}
                                            << QStringLiteral("\u9ed8\u8ba4\uff08\u53c2\u89c1`U'\uff09");
        // A backquote read as "~" leaves the quote that closes it to line up
        // with the picture's backquote: a backquote closes nothing, nor do
        // two.
        QTest::newRow("a backquote after a word")
            << QStringLiteral("\u9009\u62e9 since ~long double' is required") << QStringList{QStringLiteral("`")}
            << QStringLiteral("\u9009\u62e9 since ~long double' is required");
        // The group of leaning ticks meets a run that follows a word, and such ticks cannot close.
        // One contradiction is enough to leave the line whole, the stars included.
        QTest::newRow("leaning ticks after a word")
            << QStringLiteral("Section 16.4 **Run-time Configuration' ' \u201d\u91cc\u9762")
            << QStringList{QStringLiteral("``"), QStringLiteral("|"), QStringLiteral("|")}
            << QStringLiteral("Section 16.4 **Run-time Configuration' ' \u201d\u91cc\u9762");
        // A Chinese double quote is one mark, whose ticks stand closer.
        const QString chinese = QStringLiteral("\u7f3a\u7701\u4e3a\u201c.\u201d\u3002\u8fd4\u56de``a\"");
        // The groups given as a double quote are real double quotes, so the Chinese ones stay, and
        // so does the last mark after the backquotes.
        QTest::newRow("curly doubles stay") << chinese << QStringList{QStringLiteral("\""), QStringLiteral("\""), QStringLiteral("``"), QStringLiteral("\"")}
                                            << chinese;
        // Four runs read against two groups, so none of them is placed.
        QTest::newRow("more runs read than drawn") << QStringLiteral("\u2018a\" \"b\"") << QStringList{QStringLiteral("``"), QStringLiteral("''")}
                                                   << QStringLiteral("\u2018a\" \"b\"");
        // The first two stand with an ideograph on both sides, so it cannot be told which way they
        // face, and they stay. The third follows a Latin word and becomes the closing pair.
        QTest::newRow("a pair between ideographs: neither")
            << QStringLiteral("\u4ee3\u7801\"\u4ed3\u5e93\" (repository\")")
            << QStringList{QStringLiteral("``"), QStringLiteral("''"), QStringLiteral("''")}
            << QStringLiteral("\u4ee3\u7801\"\u4ed3\u5e93\" (repository'')");
    }
    void troffQuotesFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QStringList, groups);
        QFETCH(QString, line);
        std::vector<std::string> marks;
        // A group stays one entry however many ticks it has, so the list has as many entries as
        // the picture has groups.
        for (const QString& g : groups)
            marks.push_back(g.toStdString());
        QCOMPARE(tessary::ocrengine::troffQuotesFromPicture(read, marks), line);
    }

    // The way taken when runs and groups cannot be matched one by one. The groups only show that
    // the picture uses such pairs at all; the places come from the kinds of marks around a Latin
    // text.
    void troffPairsFromMarks_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("line");
        // Both an opening and a closing pair are drawn, which the rows below share as their proof.
        const QStringList pairs{QStringLiteral("``"), QStringLiteral("''"), QStringLiteral("``"), QStringLiteral("''")};
        // A stray mark read before an ideograph leaves more runs read than
        // drawn: the pairs are told by the marks the model gave them.
        QTest::newRow("curly opening, double closing")
            << QStringLiteral("\u88ab\u79f0\u4e3a\u2018standard output\"; \u2018\u9519\u8bef\u6d41") << pairs
            << QStringLiteral("\u88ab\u79f0\u4e3a``standard output''; \u2018\u9519\u8bef\u6d41");
        // The opening mark is a plain double quote here. What tells the pair is the closing one, a
        // tick and a double quote together.
        QTest::newRow("double opening, tick and double closing")
            << QStringLiteral("\"standard input'\";\u8f93\u51fa") << pairs << QStringLiteral("``standard input'';\u8f93\u51fa");
        // A single curly quote that opens and a double one that closes do not belong together, so
        // they are a misread pair.
        QTest::newRow("curly closing") << QStringLiteral("\u53c2\u9605\u2018System Catalogs\u201d\uff09") << pairs
                                       << QStringLiteral("\u53c2\u9605``System Catalogs''\uff09");
        // Without troff's pairs in the picture the marks are a double
        // quote misread; nor is a plain double quote troff's.
        QTest::newRow("a double quote drawn") << QStringLiteral("\u8bbe\u7f6e\u2018machine ID\"\u3002")
                                              << QStringList{QStringLiteral("\""), QStringLiteral("\"")}
                                              << QStringLiteral("\u8bbe\u7f6e\u2018machine ID\"\u3002");
        // Two straight double quotes match each other and are left, though the same line has a
        // true pair and the picture shows such pairs.
        QTest::newRow("straight doubles beside pairs") << QStringLiteral("\u503c\"yes\"\u8868\u793a``no''") << pairs
                                                       << QStringLiteral("\u503c\"yes\"\u8868\u793a``no''");
        // Chinese quoted by curly quotes, and a quote a word runs on from.
        QTest::newRow("Chinese quoted") << QStringLiteral("\u2018\u4ed3\u5e93\" \u2018a\"b") << pairs
                                        << QStringLiteral("\u2018\u4ed3\u5e93\" \u2018a\"b");
    }

    void troffPairsFromMarks()
    {
        QFETCH(QString, read);
        QFETCH(QStringList, groups);
        QFETCH(QString, line);
        std::vector<std::string> marks;
        for (const QString& g : groups)
            marks.push_back(g.toStdString());
        QCOMPARE(tessary::ocrengine::troffPairsFromMarks(read, marks), line);
    }

    // One character for each mark drawn: a backquote, "'" for a curled tick, "|" for an upright
    // one and a double quote. Marks are matched with the quotes read by their order, single with
    // single and double with double.
    void backquotesFromPicture_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("shapes");
        QTest::addColumn<QString>("line");
        // The first tick is drawn leaning, so it becomes a backquote. The second is right as it
        // was read.
        QTest::newRow("read straight") << QStringLiteral("with 'self-describing' and") << QStringLiteral("`'")
                                       << QStringLiteral("with `self-describing' and");
        // With the opening quote made a backquote, its curly partner is straightened too. The
        // later pair was read right and uses up the other two marks.
        QTest::newRow("read curly, and the quote closing it")
            << QStringLiteral("converts \u2018raw\u2019 (a.k.a. `headerless')") << QStringLiteral("`'`'")
            << QStringLiteral("converts `raw' (a.k.a. `headerless')");
        // The first two are drawn as curled ticks, so the curly pair is right. Only a leaning mark
        // would change them.
        QTest::newRow("curly quotes drawn upright stay") << QStringLiteral("a \u2018b\u2019 `c'") << QStringLiteral("''`'")
                                                         << QStringLiteral("a \u2018b\u2019 `c'");
        // The double quotes take the first two marks, which keeps the backquote in its place at
        // the third.
        QTest::newRow("a double quote between") << QStringLiteral("\u201Cx\u201D \u2018y\u2019") << QStringLiteral("\"\"`'")
                                                << QStringLiteral("\u201Cx\u201D `y'");
        // Three quotes read and two marks drawn. One was read that is not there, and which one is
        // not known.
        QTest::newRow("fewer marks drawn than read") << QStringLiteral("coreutils\u2018uname \u2018(x) y\u2019")
                                                     << QStringLiteral("`'") << QStringLiteral("coreutils\u2018uname \u2018(x) y\u2019");
        // The first mark is a double quote and the first quote read a single one. The counts agree
        // but the kinds do not, so the backquote in second place is not used either.
        QTest::newRow("a double drawn for a single read") << QStringLiteral("a \u2018b\u2019") << QStringLiteral("\"`")
                                                          << QStringLiteral("a \u2018b\u2019");
        // A curled tick in the picture confirms the apostrophe.
        QTest::newRow("no backquote drawn") << QStringLiteral("don\u2019t") << QStringLiteral("'") << QStringLiteral("don\u2019t");
        // Five quotes with the marks "|", "'", "'", "|" and "|". The first and the last two are
        // upright and become straight; the pair between them is curled and stays.
        QTest::newRow("curly read, straight drawn") << QStringLiteral("for Emacs\u2019 dired and \u2018auto\u2019 or \u2018auto\u2019")
                                                    << QStringLiteral("|''||")
                                                    << QStringLiteral("for Emacs' dired and \u2018auto\u2019 or 'auto'");
        // The leaning mark gives the backquote and the upright one the straight quote that closes
        // it.
        QTest::newRow("straight drawn after a backquote") << QStringLiteral("a \u2018b\u2019") << QStringLiteral("`|")
                                                          << QStringLiteral("a `b'");
        // An upright single tick stands against a double quote read, so the marks do not fit, and
        // the second one is not straightened alone.
        QTest::newRow("straight drawn, a double read for it") << QStringLiteral("a \u201Cb\u2019") << QStringLiteral("||")
                                                              << QStringLiteral("a \u201Cb\u2019");
    }
    void backquotesFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, shapes);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::backquotesFromPicture(read, markCharsOf(shapes)), line);
    }

    // Curly double quotes drawn narrow (WenQuanYi Zen Hei) and read as
    // straight ones, told by the way the picture's ticks curl.
    void curlyQuotesFromPicture_data()
    {
        // "<" is a quote that curls open, ">" one that curls closed, and a plain double quote is a
        // straight one. All quotes of the line, single ones too, have to be as many as the marks.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("shapes");
        QTest::addColumn<QString>("line");
        // Both straight quotes get the curl the picture shows. The half-width bracket after them
        // stays.
        QTest::newRow("a quoted word") << QStringLiteral("\u8f6c\u6362\u7684\"\u76ee\u6807\")\uff0c\u5e76\u4e14")
                                       << QStringLiteral("<>") << QStringLiteral("\u8f6c\u6362\u7684\u201c\u76ee\u6807\u201d)\uff0c\u5e76\u4e14");
        // The quoted text is a single full stop, so the curl cannot be guessed from letters beside
        // it and has to come from the picture.
        QTest::newRow("a quoted full stop") << QStringLiteral("window\u7f3a\u7701\u4e3a\".\"\u3002")
                                            << QStringLiteral("<>") << QStringLiteral("window\u7f3a\u7701\u4e3a\u201c.\u201d\u3002");
        // Both were read as closing quotes. The first mark curls open and corrects it, so a quote
        // read curly is not simply trusted.
        QTest::newRow("curled the wrong way") << QStringLiteral("\u4e0b\u201d\u6587\u4ef6\u7ed3\u675f\u201d\u6309\u952e")
                                              << QStringLiteral("<>") << QStringLiteral("\u4e0b\u201c\u6587\u4ef6\u7ed3\u675f\u201d\u6309\u952e");
        // Straight quotes drawn beside them stay, and so do single quotes
        // where the picture holds a double one.
        QTest::newRow("straight beside") << QStringLiteral("\u7528\":help\"\u83b7\u5f97\"\u5728\u7ebf\u5e2e\u52a9\"")
                                         << QStringLiteral("\"\"<>")
                                         << QStringLiteral("\u7528\":help\"\u83b7\u5f97\u201c\u5728\u7ebf\u5e2e\u52a9\u201d");
        // The single quote is not made a double one, though the picture has one there. Its place
        // is counted and the other quote is mended all the same.
        QTest::newRow("a single read for it") << QStringLiteral("\u7684'\u76ee\u6807\"") << QStringLiteral("<>")
                                              << QStringLiteral("\u7684'\u76ee\u6807\u201d");
        // Marks read that the picture does not hold: nothing lines up.
        QTest::newRow("more read than drawn") << QStringLiteral("\u7684\"\u76ee\u6807\" '\u5e76'") << QStringLiteral("<>")
                                              << QStringLiteral("\u7684\"\u76ee\u6807\" '\u5e76'");
        // Two straight marks in the picture, so the straight quotes are right.
        QTest::newRow("none curled") << QStringLiteral("\u7684\"\u76ee\u6807\"") << QStringLiteral("\"\"")
                                     << QStringLiteral("\u7684\"\u76ee\u6807\"");
    }
    void curlyQuotesFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, shapes);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::curlyQuotesFromPicture(read, markCharsOf(shapes)), line);
    }

    // Straight double quotes read curly where the picture's two ticks stand
    // upright ('|'); the curly ones it draws as commas ('"') stay.
    void straightQuotesFromPicture_data()
    {
        // The marks mean what they do in the two tables before; only "|" leads to a change here,
        // and then to the plain ASCII double quote.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("shapes");
        QTest::addColumn<QString>("line");
        // Two upright marks for the two curly quotes. The comment after them has none and plays no
        // part.
        QTest::newRow("a quoted word") << QStringLiteral("#define MNTTYPE_SWAP \u201cswap\u201d /*\u5b89\u9759*/")
                                       << QStringLiteral("||") << QStringLiteral("#define MNTTYPE_SWAP \"swap\" /*\u5b89\u9759*/");
        // The second quote was read as an opening one again. The direction does not matter, as
        // both become the same straight mark.
        QTest::newRow("curled one way twice") << QStringLiteral("# define SCNd8 \u201chhd\u201c") << QStringLiteral("||")
                                              << QStringLiteral("# define SCNd8 \"hhd\"");
        // U+FF02 is the full-width double quote. It counts as one that was misread and is mended
        // the same way.
        QTest::newRow("full-width") << QStringLiteral("\u9884\u671f\u7684\uff02;\uff02") << QStringLiteral("||")
                                    << QStringLiteral("\u9884\u671f\u7684\";\"");
        // Curly quotes of the comment beside straight ones, and single
        // quotes among them, stay as read.
        QTest::newRow("curly beside") << QStringLiteral("\u201cswap\u201d /*\u5207\u6362\u201c\u4ea4\u6362\u201d*/")
                                      << QStringLiteral("||\"\"")
                                      << QStringLiteral("\"swap\" /*\u5207\u6362\u201c\u4ea4\u6362\u201d*/");
        // Six quotes and six marks. The single ones have to be counted so that the two upright
        // marks fall on the double ones.
        QTest::newRow("single among them") << QStringLiteral("'\\0' \u201c%s\u201d \u2018x\u2019") << QStringLiteral("''||''")
                                           << QStringLiteral("'\\0' \"%s\" \u2018x\u2019");
        // A quote lost in the reading: nothing lines up.
        QTest::newRow("one lost") << QStringLiteral("\u6807\u8bb0\u4e3a\u201c\u6ca1\u6709\u53d8\u66f4*/") << QStringLiteral("||")
                                  << QStringLiteral("\u6807\u8bb0\u4e3a\u201c\u6ca1\u6709\u53d8\u66f4*/");
        // Both are drawn curled, so the curly quotes stay.
        QTest::newRow("none straight") << QStringLiteral("a \u201cminor\u201d chord") << QStringLiteral("\"\"")
                                       << QStringLiteral("a \u201cminor\u201d chord");
    }
    void straightQuotesFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, shapes);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::straightQuotesFromPicture(read, markCharsOf(shapes)), line);
    }

    // The space the Chinese model drops after a half-width comma between an
    // ideograph and Latin text, where the picture shows it.
    void commaSpacesFromPicture_data()
    {
        // One digit for each comma of either width, "1" where the picture has a space after it. A
        // space is put in when the comma is half width, an ideograph stands before it and Latin
        // text after it.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("spaces");
        QTest::addColumn<QString>("line");
        // The only comma is between an ideograph and "ftp", and it gets its space.
        QTest::newRow("before a word") << QStringLiteral("\u5728\u542f\u52a8ftp\u65f6,ftp\u4f1a\u8bd5\u7740") << QStringLiteral("1")
                                       << QStringLiteral("\u5728\u542f\u52a8ftp\u65f6, ftp\u4f1a\u8bd5\u7740");
        // Three commas. The full-width one in the middle takes the "0", so the "1" after it falls
        // on the comma before "x86_64".
        QTest::newRow("before a path and a digit")
            << QStringLiteral("\u9009\u9879,/etc/fstab\u4e2d\uff0c\u5185\u5b58,x86_64") << QStringLiteral("101")
            << QStringLiteral("\u9009\u9879, /etc/fstab\u4e2d\uff0c\u5185\u5b58, x86_64");
        // Only a half-width comma read between an ideograph and Latin text.
        QTest::newRow("between ideographs") << QStringLiteral("\u7684\u683c\u5f0f,\u800c\u4e14") << QStringLiteral("1")
                                            << QStringLiteral("\u7684\u683c\u5f0f,\u800c\u4e14");
        // A Latin word stands before the comma. The Chinese model is not known for dropping the
        // space there, and the reading is kept.
        QTest::newRow("after a word") << QStringLiteral("binary,old ASCII") << QStringLiteral("1")
                                      << QStringLiteral("binary,old ASCII");
        // A full-width comma has its blank in itself and gets no space besides.
        QTest::newRow("full width") << QStringLiteral("\u5185\u5b58\uff0cx86") << QStringLiteral("1")
                                    << QStringLiteral("\u5185\u5b58\uff0cx86");
        // A space that was read is not doubled.
        QTest::newRow("spaced already") << QStringLiteral("\u5185\u5b58, x86") << QStringLiteral("1")
                                        << QStringLiteral("\u5185\u5b58, x86");
        // The place is right but the picture shows no space, so none is put in.
        QTest::newRow("no space drawn") << QStringLiteral("\u767b\u5f55,x86") << QStringLiteral("0")
                                        << QStringLiteral("\u767b\u5f55,x86");
        // Two commas against one digit, and none of them gets a space.
        QTest::newRow("more read than drawn") << QStringLiteral("\u65f6,ftp\u4f1a,x") << QStringLiteral("1")
                                              << QStringLiteral("\u65f6,ftp\u4f1a,x");
    }
    void commaSpacesFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, spaces);
        QFETCH(QString, line);
        std::vector<bool> told;
        for (QChar c : spaces)
            told.push_back(c == QLatin1Char('1'));
        QCOMPARE(tessary::ocrengine::commaSpacesFromPicture(read, told), line);
    }

    // The test slot for this table stands further down, after those for font escapes and sizes. Qt
    // Test finds it by name, so the distance does no harm.
    void hexDigits_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("line");
        // Seven characters: O gives 0 and B gives 8, while the small letters are digits already.
        // "aOBafOc" becomes "a08af0c", and the text after it is not touched.
        QTest::newRow("O and B") << QStringLiteral("aOBafOc Add file contents") << QStringLiteral("a08af0c Add file contents");
        // A capital S at the start is a 5, the first digit of the hash.
        QTest::newRow("S first") << QStringLiteral("Saf95ce Local file name") << QStringLiteral("5af95ce Local file name");
        // Q is a further reading of the zero.
        QTest::newRow("Q first") << QStringLiteral("Q05aea2 unordered stage") << QStringLiteral("005aea2 unordered stage");
        // The at sign stands for a zero as well and must count as part of the word, though it is
        // no letter.
        QTest::newRow("an at sign") << QStringLiteral("@ae2640 restore the tree") << QStringLiteral("0ae2640 restore the tree");
        // Both "i" and "l" are ones. The two hashes in one line are mended each for itself.
        QTest::newRow("i and l") << QStringLiteral("8iec6cd and cladc34") << QStringLiteral("81ec6cd and c1adc34");
        // A hash without a false letter stays, and so does the "S" of the word after it.
        QTest::newRow("read right") << QStringLiteral("a0ae395 Suppress") << QStringLiteral("a0ae395 Suppress");
        // "defaced" consists of hexadecimal letters alone and has the length of a hash. With no
        // digit in it, it stays a word, and so do the other two.
        QTest::newRow("a word") << QStringLiteral("defaced Scaled BIBLE") << QStringLiteral("defaced Scaled BIBLE");
        // "ISO8601" is seven characters and has digits, yet its "I", "S" and "O" are not turned;
        // the number has nothing to mend.
        QTest::newRow("a number") << QStringLiteral("ISO8601 and 1234567") << QStringLiteral("ISO8601 and 1234567");
        // "a0bO77a" would pass for a hash, but ".c" follows it. A word joined to others by a dot,
        // a hyphen or an underscore is a name.
        QTest::newRow("a file name") << QStringLiteral("x86_64-linux and a0bO77a.c") << QStringLiteral("x86_64-linux and a0bO77a.c");
        // The capital X becomes small along with the zero in front of it. The capitals of the
        // macro's name stay.
        QTest::newRow("zero x") << QStringLiteral("#define IGMP_PIM OX14 and Ox1f") << QStringLiteral("#define IGMP_PIM 0x14 and 0x1f");
        // "OX" has no digits after it, and "Oxford" and "OXO" go on with letters that are none.
        QTest::newRow("an ox") << QStringLiteral("OX and Oxford OXO") << QStringLiteral("OX and Oxford OXO");
    }
    // Sizes of a listing read with a "6" for their "G".
    void fontEscapes_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("line");
        // The closing escape, the one with "P", shows that the line is troff. Only the first "l"
        // is changed and "filename" stays whole.
        QTest::newRow("italic") << QStringLiteral("-file \\flfilename\\fP") << QStringLiteral("-file \\fIfilename\\fP");
        QTest::newRow("two in a line") << QStringLiteral("\\flbutton,\\fP \\fllabel\\fR") << QStringLiteral("\\fIbutton,\\fP \\fIlabel\\fR");
        // An ideograph right before the backslash makes no difference.
        QTest::newRow("beside Chinese") << QStringLiteral("\u53c2\u6570\\flname\\fP") << QStringLiteral("\u53c2\u6570\\fIname\\fP");
        // "\\flash" begins like the escape, but no closing escape is in the line, so it is a path.
        QTest::newRow("a path, no troff") << QStringLiteral("C:\\flash\\files") << QStringLiteral("C:\\flash\\files");
        // The backslash before "fl" is itself escaped by the one before it, so no font escape
        // begins there, although the line does have a closing one.
        QTest::newRow("an escaped backslash") << QStringLiteral("C:\\\\flags \\fP") << QStringLiteral("C:\\\\flags \\fP");
        // "fl" without a backslash and another escape are left.
        QTest::newRow("no escape") << QStringLiteral("fl and \\n") << QStringLiteral("fl and \\n");
    }
    void fontEscapes()
    {
        QFETCH(QString, read);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::fontEscapes(read), line);
    }

    // A "6" at the end of a number is taken for a "G" only among other sizes. The neighbours have
    // to show it, as 1366 is a good number by itself.
    void sizeUnits_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("line");
        // "1366" has a size on each side and becomes "136G". The device's number and the
        // percentage stay.
        QTest::newRow("used") << QStringLiteral("/dev/sdc4 523G 1366 387G 26% /ago") << QStringLiteral("/dev/sdc4 523G 136G 387G 26% /ago");
        // Two such numbers in one row of sizes. Each is mended, the first with a size on its right
        // alone, since the device stands before it.
        QTest::newRow("two") << QStringLiteral("/dev/sdc3 3246 98G 2266 30% /stderr") << QStringLiteral("/dev/sdc3 324G 98G 226G 30% /stderr");
        // A single size in the line is not enough to call it a listing of sizes.
        QTest::newRow("beside one size") << QStringLiteral("total 1366 40G in") << QStringLiteral("total 1366 40G in");
        // Two sizes are there, but a word stands between them and the number.
        QTest::newRow("apart from sizes") << QStringLiteral("4.0K 12M at 1366 now") << QStringLiteral("4.0K 12M at 1366 now");
    }
    void sizeUnits()
    {
        QFETCH(QString, read);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::sizeUnits(read), line);
    }
    void hexDigits()
    {
        QFETCH(QString, read);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::hexDigits(read), line);
    }

    // One number for each group of dashes in the picture, the number of bars in it. A group told
    // two or more becomes as many hyphens, and one told a single bar stays as read.
    void dashesFromPicture_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<int>>("bars");
        QTest::addColumn<QString>("line");
        // The "1" belongs to "-n". The long dash has two bars and becomes two hyphens.
        QTest::newRow("two hyphens read as a dash") << QStringLiteral("-n, \u2014nodename print") << QList<int>{1, 2}
                                                    << QStringLiteral("-n, --nodename print");
        // The long dash and the hyphen after it are one group of two bars and give two hyphens,
        // not three. The last "1" is for the hyphen inside the word.
        QTest::newRow("read as a dash and a hyphen") << QStringLiteral("-O, \u2014-operating-system") << QList<int>{1, 2, 1}
                                                     << QStringLiteral("-O, --operating-system");
        // One hyphen read where two bars are drawn, so one is added.
        QTest::newRow("read as one hyphen") << QStringLiteral("-z, -zero end") << QList<int>{1, 2} << QStringLiteral("-z, --zero end");
        // A single bar confirms the long dash. The two hyphens later in the line match their own
        // number.
        QTest::newRow("a dash of one bar stays") << QStringLiteral("a \u2014 b --c") << QList<int>{1, 2}
                                                 << QStringLiteral("a \u2014 b --c");
        // Two groups were read, the dash and the hyphen of "x-y", against one number.
        QTest::newRow("groups that do not match the picture") << QStringLiteral("\u2014version x-y") << QList<int>{2}
                                                              << QStringLiteral("\u2014version x-y");
        // In a Chinese line the option is mended the same way, and the hyphen inside it takes the
        // second number.
        QTest::newRow("an option in a Chinese line") << QStringLiteral("-output-delimiter=字符串使用<字符串>")
                                                     << QList<int>{2, 1} << QStringLiteral("--output-delimiter=字符串使用<字符串>");
        // The ideograph 一 is a bar to the eye and takes the first number. It is not changed
        // itself, but without counting it the 2 would have no group to go to.
        QTest::newRow("the ideograph for one is counted and kept")
            << QStringLiteral("一个 -output 选项") << QList<int>{1, 2} << QStringLiteral("一个 --output 选项");
        // Two hyphens that were read as such come back as two, and the single one of "-y" is not
        // doubled.
        QTest::newRow("two hyphens read as such stay") << QStringLiteral("使用了 -y 选项 echo --allow-downgrades.")
                                                       << QList<int>{1, 2} << QStringLiteral("使用了 -y 选项 echo --allow-downgrades.");
        // A unified diff's header: three bars are three hyphens.
        QTest::newRow("three bars read as a dash") << QStringLiteral("— a/main.c") << QList<int>{3}
                                                   << QStringLiteral("--- a/main.c");
        // The dash of a Chinese sentence is two long dashes side by side. It has two bars, too,
        // and must not become two hyphens.
        QTest::newRow("the Chinese dash stays") << QStringLiteral("他说\u2014\u2014好") << QList<int>{2}
                                                << QStringLiteral("他说\u2014\u2014好");
    }
    void dashesFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QList<int>, bars);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::dashesFromPicture(read, std::vector<int>(bars.begin(), bars.end())), line);
    }

    // troff's "\\-" that a face draws touching, read as one letter.
    void backslashesFromPicture_data()
    {
        // One number for each backslash in the picture: 1 where a hyphen touches it, 0 where it
        // stands alone. The doubled backslashes in the texts are the C++ literals'.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<QString>("line");
        // A lone "N" stands for both the backslash and the hyphen, so one character becomes two.
        QTest::newRow("read as N before an ideograph") << QStringLiteral("不可以用 N 开头. 然而") << QList<int>{1}
                                                       << QStringLiteral("不可以用 \\- 开头. 然而");
        // The "N" is followed by the option's letters, which stay. Only the capital is replaced.
        QTest::newRow("read as N before its letters") << QStringLiteral("adduser Nac 是等同于") << QList<int>{1}
                                                      << QStringLiteral("adduser \\-ac 是等同于");
        // Each N is an escape of its own, so two marks are needed for the word "NN".
        QTest::newRow("two read as two letters") << QStringLiteral("另一个是由 NN 引出的") << QList<int>{1, 1}
                                                 << QStringLiteral("另一个是由 \\-\\- 引出的");
        // A small "v" can be the reading too. In the second place the backslash was read and the
        // hyphen lost, and only the hyphen is put in.
        QTest::newRow("its hyphen dropped, beside another read as v")
            << QStringLiteral("vc 检查和 \\m 选项") << QList<int>{1, 1} << QStringLiteral("\\-c 检查和 \\-m 选项");
        // The second backslash starts a font escape and has no hyphen, which its 0 tells. Without
        // it the text would become "\\-fI".
        QTest::newRow("a backslash alone stays") << QStringLiteral("除非和 Nc 或者 \\fI") << QList<int>{1, 0}
                                                 << QStringLiteral("除非和 \\-c 或者 \\fI");
        // "Note" begins with an N and yet stays, since the escape of the line was read right
        // already.
        QTest::newRow("a capital of a word is counted and kept") << QStringLiteral("用 Note 和 \\-c") << QList<int>{1}
                                                                 << QStringLiteral("用 Note 和 \\-c");
        // The only place that fits is the "N" at the end. "NULL" and "V2" are words of their own,
        // and the "v" after a hyphen is an option's letter.
        QTest::newRow("letters of a word or an option are no backslash")
            << QStringLiteral("NULL 和 -v 或 V2 N") << QList<int>{1} << QStringLiteral("NULL 和 -v 或 V2 \\-");
        // The word after the curly quote is longer than a short option and its escape was read, so
        // nothing is added to it or to the quote.
        QTest::newRow("a word is no short option") << QStringLiteral("\\-V, \u201c\\-version Output the version")
                                                   << QList<int>{1, 1, 1}
                                                   << QStringLiteral("\\-V, \u201c\\-version Output the version");
        // The picture has a backslash without a hyphen, and the "N" is not changed on that.
        QTest::newRow("no hyphen in the picture") << QStringLiteral("用 N 开头") << QList<int>{0} << QStringLiteral("用 N 开头");
    }
    void backslashesFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QList<int>, marks);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::backslashesFromPicture(read, std::vector<int>(marks.begin(), marks.end())), line);
    }

    // "raised" is the number of raised marks the picture shows. Only with 0 can a quote that was
    // read be thrown out, and then only beside ideographs.
    void quotesWithoutMarks_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("raised");
        QTest::addColumn<QString>("line");
        // The quote goes and the space before it too, so the two ideographs stand side by side
        // again.
        QTest::newRow("the wide blank between two links") << QStringLiteral("找不到盘个字符 \u201D没有解析") << 0
                                                          << QStringLiteral("找不到盘个字符没有解析");
        // The same without a space: a quote between two ideographs of one word.
        QTest::newRow("read as a curly quote in a word") << QStringLiteral("解析\u201D帮助") << 0 << QStringLiteral("解析帮助");
        // One raised mark is drawn, so the quote may be real and is kept.
        QTest::newRow("a picture with a raised mark keeps them") << QStringLiteral("字符\u201D没有") << 1
                                                                  << QStringLiteral("字符\u201D没有");
        // The quotes stand around a Latin word. They stay even though the picture is said to show
        // no raised mark.
        QTest::newRow("a quote beside Latin text stays") << QStringLiteral("名字\u201CDebian\u201D光盘") << 0
                                                         << QStringLiteral("名字\u201CDebian\u201D光盘");
        // A closing quote right after a colon has nothing to close, so it goes although no
        // ideograph stands before it.
        QTest::newRow("a closing quote after a label's colon") << QStringLiteral("标准错误：\u201D命令") << 0
                                                              << QStringLiteral("标准错误：命令");
        // The space after the half-width colon stays where it was, and only the quote before the
        // path goes.
        QTest::newRow("after a colon read half width, before a path") << QStringLiteral("内存不足: \u201D~/含空字符") << 0
                                                                       << QStringLiteral("内存不足: ~/含空字符");
        // An opening quote after a colon is what one expects there, so it stays, and with it the
        // quote that closes it.
        QTest::newRow("an opening quote after a colon stays") << QStringLiteral("警告：\u201C完成\u201D") << 0
                                                              << QStringLiteral("警告：\u201C完成\u201D");
    }
    void quotesWithoutMarks()
    {
        QFETCH(QString, read);
        QFETCH(int, raised);
        QFETCH(QString, line);
        QCOMPARE(tessary::ocrengine::quotesWithoutMarks(read, raised), line);
    }

    // The ink of a stretch between two ideographs, left to right: "x" a
    // glyph, a mark its quote, in capitals when it opens ("O" for "'",
    // "B" for "`", "D" for '"').
    void quotesFromPicture_data()
    {
        // Glyphs of the reading without its quotes are matched one by one with the "x" of the ink.
        // A null result means that the two do not fit, which is not the same as a text with
        // nothing in it.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("ink");
        QTest::addColumn<QString>("line");
        // Three glyphs read, "?", "," and "*", and three "x" drawn. The quotes go close around the
        // first and the third, and the spaces stay outside them.
        QTest::newRow("quoted marks, with the spaces between them") << QStringLiteral(" ?, * ") << QStringLiteral("Ox'xOx'")
                                                                   << QStringLiteral(" '?', '*' ");
        // Five characters for five "x". The opening mark is a backquote and the closing one a
        // tick.
        QTest::newRow("a backquote that a quote closes") << QStringLiteral("[...]") << QStringLiteral("Bxxxxx'")
                                                         << QStringLiteral("`[...]'");
        // The closing quote stands right after the "a", before the space and not behind it.
        QTest::newRow("a closing quote keeps the space after it") << QStringLiteral("a b") << QStringLiteral("Ox'x")
                                                                  << QStringLiteral("'a' b");
        // The space at the end was read after the full stop and comes out after the closing quote.
        QTest::newRow("double quotes") << QStringLiteral(". ") << QStringLiteral("Dx\"") << QStringLiteral("\".\" ");
        // The opening quote was read and is not set twice; only the closing one is missing.
        QTest::newRow("a quote read already, the one it lacks put back") << QStringLiteral("'-") << QStringLiteral("Ox'")
                                                                        << QStringLiteral("'-'");
        // A curly double quote takes the place of the two backquotes, and the single tick at the
        // end becomes the two that are drawn.
        QTest::newRow("backquotes read as a double quote") << QStringLiteral("\u201Dtext'") << QStringLiteral("BBxxxx''")
                                                           << QStringLiteral("``text''");
        // The space was read before the closing mark. It belongs behind it, so that the quote
        // stands against its word.
        QTest::newRow("a backquote read as a curly quote") << QStringLiteral("\u2018log `") << QStringLiteral("Bxxx`")
                                                           << QStringLiteral("`log` ");
        // The first backquote was not marked as an opening one. Since it stands right beside one
        // that is, both open, and they follow the space.
        QTest::newRow("two backquotes open together after a space") << QStringLiteral(" \u201Dshell")
                                                                    << QStringLiteral("`Bxxxxx") << QStringLiteral(" ``shell");
        // The picture's quotes and the reading's are in the same places, so the curly ones stay as
        // they were read.
        QTest::newRow("curly quotes where the picture has quotes: kept") << QStringLiteral("\u201Cu\u201D")
                                                                         << QStringLiteral("Dx\"") << QStringLiteral("\u201Cu\u201D");
        // The glyphs are as many as drawn, five and five, but the reading has its quote after the
        // third and the picture its quotes after the first and the fourth. So the whole reading is
        // refused.
        QTest::newRow("a quote read where none is drawn") << QStringLiteral("(vv\"m(") << QStringLiteral("xDxxx\"x")
                                                          << QString();
        // The ink has eight glyphs, five for "loop=" and three for the dots. The one character
        // read for the three is written out as three full stops, so the numbers agree.
        QTest::newRow("an ellipsis read for three dots") << QStringLiteral(" loop=\u2026 ") << QStringLiteral("Oxxxxxxxx'")
                                                         << QStringLiteral(" 'loop=...' ");
        // Here one glyph is drawn for the ellipsis, so it stays one character between its quotes.
        QTest::newRow("an ellipsis that is one glyph") << QStringLiteral("\u2026") << QStringLiteral("Ox'")
                                                       << QStringLiteral("'\u2026'");
        // Four letters read and three drawn.
        QTest::newRow("more glyphs read than drawn") << QStringLiteral("tarc") << QStringLiteral("Oxxx'") << QString();
        // An ideograph on a stretch between ideographs is a misreading of the marks, and no quotes
        // are set around it, though the numbers agree.
        QTest::newRow("an ideograph read on the stretch") << QStringLiteral("民") << QStringLiteral("Ox'") << QString();
        // Two quotes with no glyph between them, and a reading that is only a space: nothing can
        // be placed.
        QTest::newRow("marks alone") << QStringLiteral(" ") << QStringLiteral("O'") << QString();
    }
    void quotesFromPicture()
    {
        QFETCH(QString, read);
        QFETCH(QString, ink);
        QFETCH(QString, line);
        std::vector<tessary::ocrengine::InkMark> marks;
        for (QChar c : ink) {
            tessary::ocrengine::InkMark m;
            // The two strings go together by position: "O" stands for the tick, "B" for the
            // backquote and "D" for the double quote.
            static const QString opening = QStringLiteral("OBD"), mark = QStringLiteral("'`\"");
            m.opening = opening.contains(c);
            // "x" gives the mark 0, a plain glyph. A capital is looked up in the first string and
            // a mark in the second, so the opening flag above has to be set first. Characters
            // outside these would give the index -1, which no row may cause.
            m.mark = c == QLatin1Char('x') ? 0 : mark.at(m.opening ? opening.indexOf(c) : mark.indexOf(c)).toLatin1();
            marks.push_back(m);
        }
        const QString got = tessary::ocrengine::quotesFromPicture(read, marks);
        // QString compares a null text equal to an empty one, so the refusal is checked for
        // itself. The comparison below alone would take an empty text for it.
        QCOMPARE(got.isNull(), line.isNull());
        QCOMPARE(got, line);
    }

    // The answer is true for a line that is Latin but for one or two ideographs which cannot
    // belong to it, so a line that the Chinese model read and English should have.
    void strayIdeographs_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("stray");
        // One ideograph amid a long English sentence stands for a misread word.
        QTest::newRow("a word of a Latin line") << QStringLiteral("free software. There 四 NO WARRANTY, to the extent") << true;
        // The ideograph stands inside a word, with letters on both sides.
        QTest::newRow("letters of a word") << QStringLiteral("resizable mmap couldn symbol original中scard") << true;
        // A short ideograph run before the line's end counts as well as one inside it.
        QTest::newRow("one at the end") << QStringLiteral("the tty of the tload process计") << true;
        // Several Chinese words around a command make it a Chinese line, in spite of the many
        // Latin letters.
        QTest::newRow("Chinese words") << QStringLiteral("使用 git commit --amend 修改上一次提交") << false;
        // One ideograph here too, but the Latin text around it is short, and it may well be the
        // sentence's "and".
        QTest::newRow("a single one between short words") << QStringLiteral("git 和 svn") << false;
        // Without ideographs nothing can be stray.
        QTest::newRow("no ideographs") << QStringLiteral("There is NO WARRANTY") << false;
        // Eight Latin letters and a run of seven ideographs: too many to be one misread word, so
        // the answer is no.
        QTest::newRow("a run of them") << QStringLiteral("doing metadata 此于到天电攻") << false;
    }
    void strayIdeographs()
    {
        QFETCH(QString, read);
        QFETCH(bool, stray);
        QCOMPARE(tessary::ocrengine::strayIdeographs(read), stray);
    }

    // The Chinese reading of a line whose small ideographs English read as
    // letters and marks: taken when its Latin is the English one's but for
    // those.
    void latinBesideIdeographs_data()
    {
        // The answer says whether the Chinese reading may be taken in place of the English one.
        // The Latin of both is compared after setting aside what English made of the ideographs.
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::addColumn<bool>("beside");
        // English has "{RH " for the four ideographs, and from the slash on the two are the same.
        QTest::newRow("a folder before a path")
            << QStringLiteral("级配置文/builtin_listen.h:655:unsigned char id;")
            << QStringLiteral("{RH /builtin_listen.h:655:unsigned char id;") << true;
        // The border itself was misread, with an "f" for the slash. The long rest agrees, so this
        // still counts.
        QTest::newRow("letters and marks for them")
            << QStringLiteral("级配置文fentered_have_imm.h:179:# define le64toh(x) __")
            << QStringLiteral("fe Bx /entered_have_imm.h:179:# define le64toh(x) __") << true;
        // "cme ;" against "cmd;" differ by one letter and a space, which is not enough to refuse.
        QTest::newRow("one letter mistaken")
            << QStringLiteral("级配置文/builtin_listen.h:694:unsigned int cme ;")
            << QStringLiteral("{HM /builtin_listen.h:694:unsigned int cmd;") << true;
        // Here the Chinese reading spoils several letters of the path and the comment's mark. Its
        // ideographs would be bought with worse Latin text, so it is refused.
        QTest::newRow("the Latin read worse")
            << QStringLiteral("级配置文/buittin _ Listen.h:776:#endif /+ netrom/vnetr")
            << QStringLiteral("{2 HX /builtin_listen.h:776:#endif /* netrom/netro") << false;
        // The single ideograph stands where English has an at sign. It is a misread mark and no
        // small Chinese text.
        QTest::newRow("a mark read as an ideograph") << QStringLiteral("root人load-pc:/etc#")
                                                     << QStringLiteral("root@load-pc:/etc#") << false;
        // Four letters for one ideograph. English may read up to about two for each, so these are
        // a word of their own and not a misread ideograph.
        QTest::newRow("more letters than two an ideograph")
            << QStringLiteral("文 install") << QStringLiteral("Wxyz install") << false;
        // The Latin agrees, but with no ideograph in the Chinese reading there is no reason to
        // take it.
        QTest::newRow("no ideographs") << QStringLiteral("unsigned int") << QStringLiteral("{HM unsigned int") << false;
    }
    void latinBesideIdeographs()
    {
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        QFETCH(bool, beside);
        QCOMPARE(tessary::ocrengine::latinBesideIdeographs(chinese, english), beside);
    }

    // The English reading of a Latin word beside small ideographs, with the
    // words English made capitals of taken from the Chinese reading, word
    // for word, where that has ideographs alone there.
    void capitalsAsIdeographs_data()
    {
        // The two readings are gone through word by word, so they must have the same number of
        // words. A word of capitals is exchanged when the Chinese reading has ideographs alone in
        // its place; a null result means that nothing was to be taken.
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("mixed");
        // "fflush" is lower case and stays English, although the Chinese reading has an ideograph
        // in it. "EM:" is taken from the Chinese reading, with its full-width colon.
        QTest::newRow("a label after a function's name")
            << QStringLiteral("fflush EM:") << QStringLiteral("\u94aeush \u5931\u8d25\uff1a")
            << QStringLiteral("fflush \u5931\u8d25\uff1a");
        // Both words are capitals. "FILE" was read alike by both and stays; only "AP" goes.
        QTest::newRow("capitals before a Latin word") << QStringLiteral("AP FILE") << QStringLiteral("\u5220\u9664 FILE")
                                                      << QStringLiteral("\u5220\u9664 FILE");
        // The whole text may be exchanged, without a Latin word beside it.
        QTest::newRow("a word alone") << QStringLiteral("WI") << QStringLiteral("\u5bf9\u9f50")
                                      << QStringLiteral("\u5bf9\u9f50");
        // "EMT" is Latin in both readings, and "bei" is in lower case, so no word is left to
        // exchange.
        QTest::newRow("capitals the Chinese model read as Latin too")
            << QStringLiteral("EMT bei") << QStringLiteral("EMT \u53d6\u5954") << QString();
        // The Chinese word holds an "x" beside its ideographs. Such a mix is no sure reading, so
        // "KRM" is not replaced by it.
        QTest::newRow("ideographs beside Latin in the Chinese word")
            << QStringLiteral("fts_read KRM") << QStringLiteral("fts_read \u4f30\u8d25x") << QString();
        // Three words against two, as the comma is set apart in one of them. The words cannot be
        // paired, although "RF" looks like the misreading.
        QTest::newRow("not as many words") << QStringLiteral(", RF ABI") << QStringLiteral(",\u672a\u77e5 ABI") << QString();
        // "done" is an ordinary word in lower case. That the Chinese model read ideographs for it
        // is not believed.
        QTest::newRow("a Latin word in lower case") << QStringLiteral("fseek done") << QStringLiteral("fseek \u5931\u8d25")
                                                    << QString();
    }
    void capitalsAsIdeographs()
    {
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QFETCH(QString, mixed);
        const QString found = tessary::ocrengine::capitalsAsIdeographs(english, chinese);
        // Null and empty compare equal in QString, so the refusal is checked apart from the text.
        QCOMPARE(found.isNull(), mixed.isNull());
        QCOMPARE(found, mixed);
    }

    // Two questions kept apart: containsCjk is also true for full-width marks, containsIdeographs
    // is not. The rows are all CJK in the first sense, which the test checks for each of them.
    void ideographsAreNotMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ideographs");
        // Full-width commas in a line of code must not make it a Chinese line.
        QTest::newRow("code read with full-width commas") << QStringLiteral("std::clamp(h / 64，1，n);") << false;
        QTest::newRow("Chinese") << QStringLiteral("更改位置") << true;
        // Kana count as ideographs here, so the name is wider than the script's own term.
        QTest::newRow("kana") << QStringLiteral("スクリーン") << true;
        // U+20000 is outside the basic plane and takes two QChars. A look at single QChars would
        // miss it, so this row needs the pair read as one character.
        QTest::newRow("extension B") << QString::fromUcs4(U"\U00020000") << true;
    }
    void ideographsAreNotMarks()
    {
        QFETCH(QString, text);
        QFETCH(bool, ideographs);
        // No namespace is needed here: the slot is not named after the function, so the using
        // directive at the top finds it.
        QCOMPARE(containsIdeographs(text), ideographs);
        QVERIFY(containsCjk(text));
    }
};

// The class is declared in this .cpp file, so the output of moc has to be included below it, where
// the class is known. Without that include the parts that Q_OBJECT declares would have no
// definition.
TESSARY_TEST_MAIN_CORE(TestOcrTextFix)
#include "tst_ocrtextfix.moc"
