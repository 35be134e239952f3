// The flat stencil tables of the subdivision levels: building one from the
// vertices' stencils, and the sweep that places every level vertex through
// them.

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Prefetch.h"
#include "mesh/InnerShape.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

namespace {

// Sets each vertex's index to its position in the list.
void numberVertices(const Array<Vertex*>& list)
{
    for (int i = 0; i < list.count; ++i)
        if (list.data[i]->index != i)
            list.data[i]->index = i;
}

// n elements whose old values do not matter. A larger array gives its block
// back first, so that the block (mapped with room) is taken again rather
// than a new one mapped, faulted in and the old contents copied over.
template <class T>
void resizeForRewrite(LargeVector<T>& array, size_t n)
{
    if (array.capacity() < n) {
        LargeVector<T>().swap(array);
        reserveWithRoom(array, n);
    }
    array.resize(n);
}

bool namesFacePoint(const Vertex* v)
{
    for (int i = 0; i < v->stencil.count; ++i)
        if (v->stencil.data[i].isFacePoint())
            return true;
    return false;
}

// Whether a vertex names a face point on its row, known once its row is
// read; a row naming one may name only a vertex whose row names none (sums
// go one level deep).
enum : char { Unknown, Independent, Dependent };

// Whether face point k of the level may be named: its own row names no face
// point, read from its row or, before that, from its stencil.
bool independentFacePoint(LargeVector<char>& dependent, const Array<Vertex*>& level, int k)
{
    char& named = dependent[size_t(k)];
    if (named == Unknown)
        named = namesFacePoint(level.data[k]) ? Dependent : Independent;
    return named == Independent;
}

// Whether the entries first .. end - 1 of a row name a face point: an entry
// at or past `from`, the places of the level below.
bool entriesNameFacePoint(const int32_t* source, int32_t first, int32_t end, int32_t from)
{
    for (int32_t at = first; at < end; ++at)
        if (source[at] >= from)
            return true;
    return false;
}

} // namespace

void LevelStencilTable::clear()
{
    offsets.clear();
    sources.clear();
    weights.clear();
    markUnbuilt();
}

void LevelStencilTable::markUnbuilt()
{
    lateRows.clear();
    sourceCount = 0;
    belowCount = 0;
    vertexCount = 0;
    emptyRows = false;
    stale = true;
    forgetChanges();
}

void LevelStencilTable::forgetChanges()
{
    patchPending = false;
    changedRows.clear();
    vacatedFrom = INT32_MAX;
    belowVacatedFrom = INT32_MAX;
}

bool LevelStencilTable::build(const Array<Vertex*>& level, const Array<Vertex*>& below)
{
    // the arrays keep their size: every entry is written again
    markUnbuilt();
    numberVertices(below);
    const int S = below.count;
    const int32_t slots = sourceSlots(S);
    const int V = level.count;
    // the level is numbered and its entries counted in one pass
    size_t entries = 0;
    for (int j = 0; j < V; ++j) {
        Vertex* v = level.data[j];
        if (v->index != j)
            v->index = j;
        entries += size_t(v->stencil.count);
        emptyRows = emptyRows || v->stencil.count == 0;
    }

    // A face-point entry must name a vertex of this level whose own stencil
    // names no face point, so its row can come first; rows are summed in
    // vertex order when every such vertex already comes first.
    LargeVector<char> dependent(size_t(V), Unknown);
    // one pass checks every entry and lays its row out in vertex order. A
    // source's number is read once, the read that misses the cache: a row's
    // vertex, its entries and their sources are loaded a few rows ahead.
    constexpr int kAhead = 8;
    resizeForRewrite(offsets, size_t(V) + 1);
    resizeForRewrite(sources, entries);
    resizeForRewrite(weights, entries);
    int32_t* offset = offsets.data();
    int32_t* source = sources.data();
    float* weight = weights.data();
    int32_t at = 0;
    offset[0] = 0;
    for (int j = 0; j < V; ++j) {
        if (j + 3 * kAhead < V)
            prefetch(&level.data[j + 3 * kAhead]->stencil);
        if (j + 2 * kAhead < V) {
            const Array<StencilEntry>& ahead = level.data[j + 2 * kAhead]->stencil;
            if (ahead.count > 0)
                prefetch(ahead.data);
            if (ahead.count > 4)
                prefetch(ahead.data + 4);
        }
        if (j + kAhead < V) {
            const Array<StencilEntry>& ahead = level.data[j + kAhead]->stencil;
            for (int i = 0; i < ahead.count; ++i)
                prefetch(ahead.data[i].source());
        }
        const Vertex* v = level.data[j];
        char names = Independent;
        bool late = false;
        for (int i = 0; i < v->stencil.count; ++i) {
            const StencilEntry& e = v->stencil.data[i];
            const bool facePoint = e.isFacePoint();
            const Array<Vertex*>& list = facePoint ? level : below;
            const Vertex* named = e.source();
            const int k = named ? named->index : -1;
            if (k < 0 || k >= list.count || list.data[k] != named) {
                clear();
                return false;
            }
            if (facePoint) {
                if (!independentFacePoint(dependent, level, k)) {
                    clear();
                    return false;
                }
                names = Dependent;
                late = late || k >= j;
            }
            source[at] = facePoint ? slots + k : k;
            weight[at] = e.weight;
            ++at;
        }
        dependent[size_t(j)] = names;
        offset[j + 1] = at;
        if (late)
            lateRows.push_back(j);
    }
    sourceCount = slots;
    belowCount = S;
    vertexCount = V;
    stale = false;
    return true;
}

bool LevelStencilTable::patch(const Array<Vertex*>& level, const Array<Vertex*>& below, int32_t belowVacated)
{
    const int V = level.count;
    const int S = below.count;
    const int oldV = vertexCount;
    const int32_t oldS = belowCount;
    const int32_t oldSlots = sourceCount;
    // the face points keep their numbers while the level below fits its places
    const int32_t slots = S <= oldSlots ? oldSlots : sourceSlots(S);
    // a number at or above a vacated place (or past the list's end) is read
    // again from the stencil
    const int32_t sourcesFrom = std::min(belowVacated, std::min(oldS, int32_t(S)));
    const int32_t facePointsFrom = std::min(vacatedFrom, std::min(int32_t(oldV), int32_t(V)));
    auto fail = [this] {
        clear();
        return false;
    };
    if (stale || int(offsets.size()) != oldV + 1)
        return fail();

    // the rows written again, ascending: those listed and any past the old table
    std::vector<int32_t> rewritten;
    rewritten.reserve(changedRows.size() + size_t(std::max(V - oldV, 0)));
    for (const int32_t r : changedRows)
        if (r >= 0 && r < std::min(V, oldV))
            rewritten.push_back(r);
    std::sort(rewritten.begin(), rewritten.end());
    rewritten.erase(std::unique(rewritten.begin(), rewritten.end()), rewritten.end());
    for (int j = oldV; j < V; ++j)
        rewritten.push_back(j);

    // The new layout, written over the old offsets: the kept rows between
    // two written ones shift by one amount, and move as a run. The runs
    // moving down move from the first, then those moving up from the last,
    // so that none is overwritten before it moves.
    struct Run {
        int32_t first; // rows first .. end - 1
        int32_t end;
        int32_t from; // their entries before the move
        int32_t to;
        int32_t count;
    };
    std::vector<Run> runs;
    reserveWithRoom(offsets, size_t(std::max(V, oldV)) + 1);
    offsets.resize(size_t(std::max(V, oldV)) + 1);
    int32_t* offset = offsets.data();
    // a kept row is empty only if it was: the old table tells whether to look
    bool empty = false;
    int32_t shift = 0; // the new offsets[row] less the old
    int row = 0;
    auto keepUpTo = [&](int end) {
        if (row == end)
            return;
        const int32_t from = offset[row] - shift;
        runs.push_back({row, end, from, offset[row], offset[end] - from});
        if (shift != 0)
            for (int m = row + 1; m <= end; ++m)
                offset[m] += shift;
        row = end;
    };
    for (const int32_t r : rewritten) {
        keepUpTo(r);
        const int32_t oldEnd = offset[r + 1];
        const int32_t n = level.data[r]->stencil.count;
        empty = empty || n == 0;
        offset[r + 1] = offset[r] + n;
        shift = offset[r + 1] - oldEnd;
        row = r + 1;
    }
    keepUpTo(V);
    offsets.resize(size_t(V) + 1);
    for (int r = 0; emptyRows && !empty && r < V; ++r)
        empty = offset[r + 1] == offset[r];
    const size_t entries = size_t(offsets[size_t(V)]);
    if (entries > sources.size()) {
        // an outgrown array moves once, with room to grow
        reserveWithRoom(sources, entries);
        reserveWithRoom(weights, entries);
        sources.resize(entries);
        weights.resize(entries);
    }
    auto moveRun = [this](const Run& run) {
        std::memmove(sources.data() + run.to, sources.data() + run.from, size_t(run.count) * sizeof(int32_t));
        std::memmove(weights.data() + run.to, weights.data() + run.from, size_t(run.count) * sizeof(float));
    };
    for (const Run& run : runs)
        if (run.to < run.from)
            moveRun(run);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        if (run->to > run->from)
            moveRun(*run);
    int32_t* source = sources.data();
    float* weight = weights.data();

    // The number of entry i of vertex j's stencil (kept rows list their
    // entries in stencil order), or -1 when it is not a vertex of the lists.
    auto numberOf = [&level, &below](int j, int i, bool facePoint) {
        const Array<StencilEntry>& stencil = level.data[j]->stencil;
        if (i >= stencil.count || stencil.data[i].isFacePoint() != facePoint)
            return -1;
        const Vertex* named = stencil.data[i].source();
        const Array<Vertex*>& list = facePoint ? level : below;
        const int k = named ? named->index : -1;
        return k >= 0 && k < list.count && list.data[k] == named ? k : -1;
    };
    for (const int32_t j : rewritten) {
        const Array<StencilEntry>& stencil = level.data[j]->stencil;
        for (int32_t at = offset[j]; at < offset[j + 1]; ++at) {
            const int i = int(at - offset[j]);
            const bool facePoint = stencil.data[i].isFacePoint();
            const int32_t k = numberOf(j, i, facePoint);
            if (k < 0)
                return fail();
            source[at] = facePoint ? slots + k : k;
            weight[at] = stencil.data[i].weight;
        }
    }

    // A kept entry keeps its number unless its vertex may have moved (a
    // source at or above the vacated place, a face point at or above this
    // level's) or the level below outgrew its places (every face point).
    // Such entries are few: the kept rows are scanned in blocks for them.
    const uint32_t sourcesRead = uint32_t(sourcesFrom);
    const uint32_t movedSources = uint32_t(oldS - sourcesFrom);
    const uint32_t facePointsRead = uint32_t(slots != oldSlots ? oldSlots : oldSlots + facePointsFrom);
    auto readAgain = [=](int32_t k) {
        return int(uint32_t(k) - sourcesRead < movedSources) | int(uint32_t(k) >= facePointsRead);
    };
    std::vector<int32_t> readRows;
    constexpr int32_t kBlock = 64;
    for (const Run& run : runs) {
        const int32_t runEnd = run.to + run.count;
        for (int32_t block = run.to; block < runEnd; block += kBlock) {
            const int32_t blockEnd = std::min(block + kBlock, runEnd);
            int any = 0;
            for (int32_t at = block; at < blockEnd; ++at)
                any |= readAgain(source[at]);
            if (!any)
                continue;
            for (int32_t at = block; at < blockEnd; ++at) {
                int32_t k = source[at];
                if (!readAgain(k))
                    continue;
                const int j = int(std::upper_bound(offset + run.first, offset + run.end + 1, at) - offset) - 1;
                const int i = int(at - offset[j]);
                if (k < oldSlots) {
                    k = numberOf(j, i, false);
                    if (k < 0)
                        return fail();
                    source[at] = k;
                } else {
                    k -= oldSlots;
                    if (k >= facePointsFrom) {
                        k = numberOf(j, i, true);
                        if (k < 0)
                            return fail();
                    }
                    source[at] = slots + k;
                }
                if (readRows.empty() || readRows.back() != j)
                    readRows.push_back(j);
            }
        }
    }

    // The rows written or read again name only face points whose rows name
    // none (sums go one level deep; a kept entry names the face point it
    // named, whose stencil is still its face's corners); they, and the rows
    // late before, are late when they name a face point at or after their
    // own row.
    std::vector<int32_t> check = std::move(rewritten);
    check.insert(check.end(), readRows.begin(), readRows.end());
    for (const int32_t j : lateRows)
        if (j < V)
            check.push_back(j);
    std::sort(check.begin(), check.end());
    check.erase(std::unique(check.begin(), check.end()), check.end());
    lateRows.clear();
    for (const int32_t j : check) {
        bool late = false;
        for (int32_t at = offset[j]; at < offset[j + 1]; ++at) {
            const int32_t k = source[at] - slots;
            if (k < 0)
                continue;
            if (k >= V || entriesNameFacePoint(source, offset[k], offset[k + 1], slots))
                return fail();
            late = late || k >= j;
        }
        if (late)
            lateRows.push_back(j);
    }
    sources.resize(entries);
    weights.resize(entries);
    sourceCount = slots;
    belowCount = S;
    vertexCount = V;
    emptyRows = empty;
    stale = false;
    forgetChanges();
    return true;
}

namespace {

// Sums row r of the table into out (at vertex r); with `level`, writes the
// vertex too. The sums add in the order of Vertex::stencilSum, so both give
// the same floats.
template <bool WriteVertices>
inline void sumRow(const LevelStencilTable& t, int r, const float* positions, float* out, Vertex* const* level)
{
    const int32_t* source = t.sources.data();
    const float* weight = t.weights.data();
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    for (int32_t k = t.offsets[size_t(r)]; k < t.offsets[size_t(r) + 1]; ++k) {
        const float* p = positions + 3 * size_t(source[k]);
        const float w = weight[k];
        x += p[0] * w;
        y += p[1] * w;
        z += p[2] * w;
    }
    float* q = out + 3 * size_t(r);
    q[0] = x;
    q[1] = y;
    q[2] = z;
    if (WriteVertices) {
        Vertex& v = *level[r];
        v.x = x;
        v.y = y;
        v.z = z;
    }
}

// Sums every row in vertex order, then the late rows again, now that the
// face points they name are summed.
template <bool WriteVertices>
void sumRows(const LevelStencilTable& t, const float* positions, float* out, Vertex* const* level)
{
    constexpr int kAhead = 16;
    const int V = t.vertexCount;
    for (int r = 0; r < V; ++r) {
        if (WriteVertices && r + kAhead < V)
            prefetchForWrite(&level[r + kAhead]->x);
        sumRow<WriteVertices>(t, r, positions, out, level);
    }
    for (const int32_t r : t.lateRows)
        sumRow<WriteVertices>(t, r, positions, out, level);
}

} // namespace

void LevelStencilTable::evaluate(float* positions, Vertex* const* level, bool displaced) const
{
    float* out = positions + 3 * size_t(sourceCount);
    if (!displaced && !emptyRows) {
        sumRows<true>(*this, positions, out, level);
        return;
    }
    sumRows<false>(*this, positions, out, nullptr);

    // every sum is taken (face points undisplaced): now the vertices move,
    // each loaded ahead at its position, displacement and stencil
    constexpr int kAhead = 16;
    for (int j = 0; j < vertexCount; ++j) {
        if (j + kAhead < vertexCount) {
            prefetch(&level[j + kAhead]->x);
            prefetch(&level[j + kAhead]->stencil);
        }
        Vertex& v = *level[j];
        float* q = out + 3 * size_t(j);
        if (v.stencil.count == 0) {
            q[0] = v.x;
            q[1] = v.y;
            q[2] = v.z;
            continue;
        }
        if (const Displacement* d = v.displacement) {
            q[0] += d->x;
            q[1] += d->y;
            q[2] += d->z;
        }
        v.x = q[0];
        v.y = q[1];
        v.z = q[2];
    }
}

void SubdivisionLevels::markStencilTablesStale()
{
    for (int L = 1; L < levels.count; ++L)
        levels.data[L]->stencilTable.stale = true;
}

void SubdivisionLevels::expectStencilPatches()
{
    for (int L = 1; L < levels.count; ++L) {
        LevelStencilTable& table = levels.data[L]->stencilTable;
        table.patchPending = table.patchPending || !table.stale;
    }
}

int32_t SubdivisionLevels::baseVacatedFrom() const
{
    const size_t n = std::min(tableBase.size(), size_t(owner->vertices.count));
    const Vertex* const* now = owner->vertices.data;
    size_t i = 0;
    while (i < n && tableBase[i] == now[i])
        ++i;
    return int32_t(i);
}

void SubdivisionLevels::growEvaluationPositions(size_t floats)
{
    reserveWithRoom(evaluationPositions, floats);
    if (evaluationPositions.size() < floats)
        evaluationPositions.resize(floats);
}

int SubdivisionLevels::evaluateLevels(int top)
{
    if (!owner)
        return 0;
    top = std::min(top, levels.count - 1);

    // tables first: the levels they fit (or can be built for) share one array
    int last = 0;
    for (int L = 1; L <= top; ++L) {
        SubdivisionLevel* record = levels.data[L];
        const InnerShape* below = L == 1 ? owner : levels.data[L - 1]->mesh;
        if (!record->mesh || !below)
            break;
        LevelStencilTable& table = record->stencilTable;
        const bool fits = table.fits(record->mesh->vertices, below->vertices) &&
                          (L > 1 || tableBase.size() == size_t(below->vertices.count));
        if (!fits) {
            const bool patched = table.patchPending && !table.stale &&
                                 table.patch(record->mesh->vertices, below->vertices,
                                             L == 1 ? baseVacatedFrom() : table.belowVacatedFrom);
            if (!patched && !table.build(record->mesh->vertices, below->vertices))
                break;
            if (L == 1)
                tableBase.assign(below->vertices.data, below->vertices.data + below->vertices.count);
        }
        last = L;
    }
    if (last == 0)
        return 0;

    // the places of the base and of each level, as many as the table above
    // numbers, then the top level's vertices
    size_t floats = 3 * size_t(levels.data[last]->mesh->vertices.count);
    for (int L = 1; L <= last; ++L)
        floats += 3 * size_t(levels.data[L]->stencilTable.sourceCount);

    growEvaluationPositions(floats);
    float* positions = evaluationPositions.data();
    for (size_t i = 0; i < tableBase.size(); ++i) {
        positions[3 * i] = tableBase[i]->x;
        positions[3 * i + 1] = tableBase[i]->y;
        positions[3 * i + 2] = tableBase[i]->z;
    }
    const bool displaced = !owner->knownUndisplaced();
    for (int L = 1; L <= last; ++L) {
        const LevelStencilTable& table = levels.data[L]->stencilTable;
        table.evaluate(positions, levels.data[L]->mesh->vertices.data, displaced);
        positions += 3 * size_t(table.sourceCount);
    }
    return last;
}
