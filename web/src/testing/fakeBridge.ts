import type { DragDropEvent, QuorvellaBridge } from "../commands";

export interface RecordedCall {
  name: string;
  args: Record<string, unknown>;
}

/** A command's scripted answer: a value fulfils, a thrown value rejects with it. */
export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge extends QuorvellaBridge {
  calls: RecordedCall[];
  handlers: Record<string, CommandHandler>;
  callsOf(name: string): Record<string, unknown>[];
}

/** Installs a stand-in for the shell's page interface that records every command call. */
export function installFakeBridge(handlers: Record<string, CommandHandler> = {}): FakeBridge {
  const calls: RecordedCall[] = [];
  const bridge: FakeBridge = {
    calls,
    handlers,
    callsOf: (name) => calls.filter((call) => call.name === name).map((call) => call.args),
    async invoke(name, args) {
      calls.push({ name, args });
      const handler = bridge.handlers[name];
      if (!handler) throw `Command ${name} not found`;
      return handler(args);
    },
    async openDialog() {
      return null;
    },
    async saveDialog() {
      return null;
    },
    async writeFile() {
      return null;
    },
    async writeTextFile() {
      return null;
    },
    async onDragDrop(_handler: (event: DragDropEvent) => void) {
      return () => {};
    },
  };
  window.__QUORVELLA_BRIDGE__ = bridge;
  return bridge;
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

/** A promise settled by the test, to hold a command's answer back. */
export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
