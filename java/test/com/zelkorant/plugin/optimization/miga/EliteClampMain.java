package com.zelkorant.plugin.optimization.miga;

/**
 * Child-process driver for the elite clamp line, which the library writes to the process's own
 * standard output. Arguments: populationSize eliteSize generationCount. Prints markers around
 * the call and the numbers of draws and evaluations it made.
 */
public final class EliteClampMain {
    private EliteClampMain() {
    }

    /** Two islands, one variable of 4 bits, no migrants, relative tournament size 0.2. */
    static RunArgs run(int populationSize, int eliteSize, int generations) {
        return RunArgs.of(-1.0, 1.0, 4).islands(2).population(populationSize).elite(eliteSize)
                .generations(generations).tournament(0.2).migration(0.0, 100);
    }

    public static void main(String[] argv) {
        RunArgs args = run(Integer.parseInt(argv[0]), Integer.parseInt(argv[1]),
                Integer.parseInt(argv[2]));
        RecordingHost host = new RecordingHost(RecordingHost.seeded(42),
                RecordingHost.perDesign(args.variableCount, RecordingHost::negativeSphere));
        System.out.println("BEFORE");
        try {
            double[] result = args.runOn(host);
            System.out.println("RESULT " + result.length);
        } catch (Throwable t) {
            System.out.println("THREW " + t.getClass().getName());
        }
        System.out.println("DRAWS " + host.drawCount());
        System.out.println("BATCHES " + host.batchCount());
        System.out.println("AFTER");
    }
}
