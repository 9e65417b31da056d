package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.nio.file.Files;
import java.nio.file.Path;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;

/**
 * A run whose individuals do not fit in memory fails with OutOfMemoryError before it calls the
 * host at all. The kernel's overcommit would grant the allocations, so the run goes to a child
 * JVM whose address space ulimit -v caps: first a probe child measures the JVM's own virtual
 * size, then the run's child gets that much plus room for the run's buffers and four of its
 * individuals, a fifth of what the run needs. The library sees the shortfall before it allocates
 * and names the bytes needed and available; an ordinary run in the same child is unaffected.
 */
class OutOfMemoryTest {

    private static final int VARIABLES = 1 << 20;  // of 32 bits: 32 MiB of genes per individual

    @Test
    void aRunTooLargeForTheAddressSpaceFailsBeforeItsFirstCallback() throws Exception {
        long baseKb = Long.parseLong(onlyLine(child(0, "probe", VARIABLES, 64), "VMSIZE "));
        long individual = 32L * VARIABLES;
        // Checked JNI's copies of the three arrays, the designs and fitness of 8 individuals,
        // each island's and the template's steps and the best design; then four individuals
        // and 64 MiB of slack. The whole run needs 21 individuals besides.
        long buffers = (8L + 8 + 4) * VARIABLES + 8L * 8 * VARIABLES + 3L * 8 * VARIABLES;
        long limitKb = baseKb + (buffers + 4 * individual + (64L << 20)) / 1024;

        List<String> out = child(limitKb, "run", VARIABLES, 64);
        String outcome = onlyLine(out, "THREW ");
        assertTrue(outcome.startsWith("java.lang.OutOfMemoryError: the run needs "), "the run ended with " + outcome);
        assertTrue(outcome.contains(" are available under the address-space limit ("), outcome);
        long needed = Long.parseLong(outcome.replaceAll(".*needs (\\d+) bytes.*", "$1"));
        long available = Long.parseLong(outcome.replaceAll(".* but (\\d+) bytes .*", "$1"));
        assertTrue(needed > 21 * individual && needed < 30 * individual, outcome);
        assertTrue(available < needed && available > 4 * individual, outcome);
        assertEquals("0", onlyLine(out, "CALLBACKS "), "host callbacks before the failure");
        // A run checked by the same rule that fits runs as ever.
        String ordinary = onlyLine(out, "ORDINARY ");
        assertTrue(ordinary.startsWith((1 << 19) + " values after "), ordinary);
        assertTrue(Long.parseLong(ordinary.replaceAll(".* after (\\d+) draws", "$1")) >= 8L << 19, ordinary);
    }

    /**
     * A run that fits the address space but not the machine is refused too, where overcommit
     * would have let it through to the kernel's OOM killer. The child's address space is capped
     * between the machine's room and the run's need, so that should the library miss the
     * machine's limit, the cap refuses the run instead and nothing is touched.
     */
    @Test
    void aRunTooLargeForTheMachineFailsBeforeItsFirstCallback() throws Exception {
        long room = 0;
        for (String line : Files.readAllLines(Path.of("/proc/meminfo"))) {
            if (line.startsWith("MemAvailable:") || line.startsWith("SwapFree:"))
                room += 1024 * Long.parseLong(line.replaceAll("[^0-9]", ""));
        }
        // About 950 bytes a 32-bit variable with these settings; a quarter more than the room.
        long variables = room * 5 / 4 / 950;
        assumeTrue(variables < Integer.MAX_VALUE / 32, "a machine with more room than the widest chromosome can use");
        // The arrays of the run's arguments, with room for the serial collector's generations.
        int heapMb = (int) (40 * variables / (1 << 20)) + 128;
        long baseKb = Long.parseLong(onlyLine(child(0, "probe", (int) variables, heapMb), "VMSIZE "));
        long limitKb = baseKb + (room + 950 * variables) / 2 / 1024;

        List<String> out = child(limitKb, "run", (int) variables, heapMb);
        String outcome = onlyLine(out, "THREW ");
        assertTrue(outcome.startsWith("java.lang.OutOfMemoryError: the run needs "), "the run ended with " + outcome);
        assertTrue(outcome.contains(" are available under the machine's available memory and free swap")
                || outcome.contains(" are available under the memory limit of cgroup "), outcome);
        assertEquals("0", onlyLine(out, "CALLBACKS "), "host callbacks before the failure");
        assertTrue(onlyLine(out, "ORDINARY ").startsWith((1 << 19) + " values after "), out.toString());
    }

    private static String onlyLine(List<String> out, String prefix) {
        List<String> found = new ArrayList<>();
        for (String line : out) {
            if (line.startsWith(prefix)) {
                found.add(line.substring(prefix.length()));
            }
        }
        assertEquals(1, found.size(), "one line starting with \"" + prefix + "\" in " + out);
        return found.get(0);
    }

    /** The child JVM's standard output; a limitKb of 0 leaves its address space uncapped. */
    private static List<String> child(long limitKb, String mode, int variables, int heapMb) throws Exception {
        List<String> launcher = List.of("bash", "-c",
                (limitKb > 0 ? "ulimit -v " + limitKb + " && " : "") + "exec \"$@\"", "bash");
        // One malloc arena: threads that start later reserve no address space of their own.
        return ChildJvm.run(launcher, Map.of("MALLOC_ARENA_MAX", "1"), OutOfMemoryMain.class,
                List.of("-Xms64m", "-Xmx" + heapMb + "m", "-XX:+UseSerialGC", "-XX:ReservedCodeCacheSize=32m",
                        "-XX:CompressedClassSpaceSize=64m", "-XX:-UseDynamicNumberOfCompilerThreads"),
                mode, Integer.toString(variables));
    }
}
