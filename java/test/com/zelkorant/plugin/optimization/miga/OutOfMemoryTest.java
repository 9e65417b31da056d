package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;

/**
 * A run whose individuals do not fit in memory fails with OutOfMemoryError before it calls the
 * host at all. The kernel's overcommit would grant the allocations, so the run goes to a child
 * JVM whose address space ulimit -v caps: first a probe child measures the JVM's own virtual
 * size, then the run's child gets that much plus room for the run's buffers and four of its
 * individuals, a fifth of what the run needs.
 */
class OutOfMemoryTest {

    private static final int VARIABLES = 1 << 20;  // of 32 bits: 32 MiB of genes per individual

    @Test
    void aRunTooLargeForTheAddressSpaceFailsBeforeItsFirstCallback() throws Exception {
        long baseKb = Long.parseLong(onlyLine(child(0, "probe"), "VMSIZE "));
        long individual = 32L * VARIABLES;
        // Checked JNI's copies of the three arrays, the designs and fitness of 8 individuals,
        // each island's and the template's steps and the best design; then four individuals
        // and 64 MiB of slack. The whole run needs 21 individuals besides.
        long buffers = (8L + 8 + 4) * VARIABLES + 8L * 8 * VARIABLES + 3L * 8 * VARIABLES;
        long limitKb = baseKb + (buffers + 4 * individual + (64L << 20)) / 1024;

        List<String> out = child(limitKb, "run");
        String outcome = onlyLine(out, "THREW ");
        assertTrue(outcome.startsWith("java.lang.OutOfMemoryError"), "the run ended with " + outcome);
        assertEquals("0", onlyLine(out, "CALLBACKS "), "host callbacks before the failure");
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
    private static List<String> child(long limitKb, String mode) throws Exception {
        List<String> launcher = List.of("bash", "-c",
                (limitKb > 0 ? "ulimit -v " + limitKb + " && " : "") + "exec \"$@\"", "bash");
        // One malloc arena: threads that start later reserve no address space of their own.
        return ChildJvm.run(launcher, Map.of("MALLOC_ARENA_MAX", "1"), OutOfMemoryMain.class,
                List.of("-Xms64m", "-Xmx64m", "-XX:+UseSerialGC", "-XX:ReservedCodeCacheSize=32m",
                        "-XX:CompressedClassSpaceSize=64m", "-XX:-UseDynamicNumberOfCompilerThreads"),
                mode, Integer.toString(VARIABLES));
    }
}
