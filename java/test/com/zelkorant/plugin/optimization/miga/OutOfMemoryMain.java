package com.zelkorant.plugin.optimization.miga;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

/**
 * Child-process driver for a run larger than the child's address space. Arguments: the mode
 * ("probe" or "run") and the number of 32-bit variables. In probe mode it prints the child's
 * virtual size, in kB, with the library loaded and the arguments built, and calls nothing; in
 * run mode it starts the run over a host that refuses every callback and prints how the call
 * ended and how many callbacks it made, then makes an ordinary run that is large enough for its
 * memory to be checked and small enough to fit, and prints its outcome.
 */
public final class OutOfMemoryMain {
    private OutOfMemoryMain() {
    }

    /** Counts its callbacks and refuses each: a call back means the run began before it had all its memory. */
    static final class RefusingHost extends MIGA {
        int callbacks;

        public double randomNumber() {
            callbacks++;
            throw new IllegalStateException("randomNumber was called");
        }

        public double[] evaluateGeneration(double[] designs) {
            callbacks++;
            throw new IllegalStateException("evaluateGeneration was called");
        }
    }

    /** Answers every draw with 0.25 and every design with fitness 0. */
    static final class PlainHost extends MIGA {
        long draws;

        public double randomNumber() {
            draws++;
            return 0.25;
        }

        public double[] evaluateGeneration(double[] designs) {
            return new double[designs.length / ORDINARY_VARIABLES];
        }
    }

    /** One-bit variables of an ordinary run: tens of MiB of buffers, a few million draws. */
    static final int ORDINARY_VARIABLES = 1 << 19;

    /** One island of 8 individuals, one archive member, the given number of 32-bit variables. */
    static RunArgs run(int variables) {
        int[] bits = new int[variables];
        Arrays.fill(bits, 32);
        return RunArgs.of(-1.0, 1.0, bits).islands(1).population(8).elite(1).generations(1);
    }

    public static void main(String[] argv) throws IOException {
        RunArgs args = run(Integer.parseInt(argv[1]));
        RefusingHost host = new RefusingHost();
        if (argv[0].equals("probe")) {
            for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
                if (line.startsWith("VmSize:")) {
                    System.out.println("VMSIZE " + line.replaceAll("[^0-9]", ""));
                }
            }
            return;
        }
        try {
            args.runOn(host);
            System.out.println("RESULT");
        } catch (Throwable t) {
            System.out.println("THREW " + t.getClass().getName() + ": " + t.getMessage());
        }
        System.out.println("CALLBACKS " + host.callbacks);
        args = null;  // the heap of 64 MiB is for the ordinary run now

        int[] bits = new int[ORDINARY_VARIABLES];
        Arrays.fill(bits, 1);
        PlainHost plain = new PlainHost();
        try {
            double[] best = RunArgs.of(-1.0, 1.0, bits).islands(1).population(4).elite(0).generations(1).runOn(plain);
            System.out.println("ORDINARY " + best.length + " values after " + plain.draws + " draws");
        } catch (Throwable t) {
            System.out.println("ORDINARY THREW " + t.getClass().getName() + ": " + t.getMessage());
        }
    }
}
