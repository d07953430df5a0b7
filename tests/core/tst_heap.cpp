#include "util/Heap.h"

#include <QFile>
#include <QTest>

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace nomira;

namespace {

long minorFaults(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_minflt;
}

bool hugePagesAlways()
{
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return setting.open(QIODevice::ReadOnly) && setting.readAll().contains("[always]");
}

constexpr std::size_t mebibyte = std::size_t(1) << 20;

} // namespace

// Memory grown ahead serves the blocks that follow without a page fault each.
class tst_Heap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void grownMemoryIsFaultedIn_data();
    void grownMemoryIsFaultedIn();
    void pageBufferIsFaultedIn();
    void rangeIsFaultedInSideBySide_data();
    void rangeIsFaultedInSideBySide();
};

void tst_Heap::grownMemoryIsFaultedIn_data()
{
    QTest::addColumn<std::size_t>("grown");
    QTest::addColumn<std::size_t>("written");
    QTest::addColumn<bool>("faultsEachPage");
    // First: before anything was grown, so the measure is seen to catch the faults at all.
    QTest::newRow("nothing grown") << std::size_t(0) << 8 * mebibyte << true;
    QTest::newRow("grown beyond the blocks") << 16 * mebibyte << 8 * mebibyte << false;
    // More than the heap's bound of single blocks, and more than the free top it keeps by itself.
    QTest::newRow("grown beyond the heap's bounds") << 100 * mebibyte << 80 * mebibyte << false;
}

void tst_Heap::grownMemoryIsFaultedIn()
{
    QFETCH(std::size_t, grown);
    QFETCH(std::size_t, written);
    QFETCH(bool, faultsEachPage);
    if (faultsEachPage && hugePagesAlways())
        QSKIP("every anonymous range may take huge pages here, so writes fault far less than once a page");
    giveBackFreePages();
    if (grown > 0)
        faultInHeapRoom(grown);
    // In blocks of the sizes a profile's records take.
    constexpr std::size_t blockSize = 4096;
    const std::size_t count = written / blockSize;
    std::vector<void*> blocks(count);
    const long before = minorFaults();
    for (void*& block : blocks) {
        block = std::malloc(blockSize - 64);
        std::memset(block, 1, blockSize - 64);
    }
    const long faults = minorFaults() - before;
    for (void* block : blocks)
        std::free(block);
    const long pages = long(written / 4096);
    if (faultsEachPage)
        QVERIFY2(faults > pages / 2, qPrintable(QString::number(faults)));
    else
        QVERIFY2(faults < pages / 20, qPrintable(QString::number(faults)));
}

void tst_Heap::pageBufferIsFaultedIn()
{
    constexpr std::size_t size = 40 * mebibyte;
    PageBuffer buffer(size);
    const long before = minorFaults();
    std::memset(buffer.data(), 1, size);
    const long faults = minorFaults() - before;
    QVERIFY2(faults < long(size / 4096) / 20, qPrintable(QString::number(faults)));
    QCOMPARE(buffer.view().size(), qsizetype(size));
    QCOMPARE(buffer.view().back(), '\x01');
}

void tst_Heap::rangeIsFaultedInSideBySide_data()
{
    QTest::addColumn<std::size_t>("offset");
    QTest::addColumn<std::size_t>("length");
    QTest::addColumn<long>("faultsLeft");
    QTest::newRow("nothing") << std::size_t(0) << std::size_t(0) << 0L;
    QTest::newRow("shorter than a thread's part") << std::size_t(0) << mebibyte << 0L;
    // Parts cut at huge-page bounds: the first and last part are shorter, and the partial pages at either
    // end are not the range's alone, so they are left.
    QTest::newRow("many parts, ends off the pages") << std::size_t(4097) << 37 * mebibyte + 123 << 2L;
}

void tst_Heap::rangeIsFaultedInSideBySide()
{
    QFETCH(std::size_t, offset);
    QFETCH(std::size_t, length);
    QFETCH(long, faultsLeft);
    const std::size_t mapped = offset + length + 4096;
    void* range = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(range != MAP_FAILED);
    // A fault per page, so a page left out shows.
    madvise(range, mapped, MADV_NOHUGEPAGE);
    char* from = static_cast<char*>(range) + offset;
    faultInSideBySide(from, length);
    const long before = minorFaults(RUSAGE_THREAD);
    std::memset(from, 1, length);
    const long faults = minorFaults(RUSAGE_THREAD) - before;
    munmap(range, mapped);
    QCOMPARE(faults, faultsLeft);
}

QTEST_GUILESS_MAIN(tst_Heap)
#include "tst_heap.moc"
