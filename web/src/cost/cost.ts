import type { AnalysisSettings, ClipRecord, ModelKey } from "../storage";

export interface Size {
  width: number;
  height: number;
}

type ImageTokens = (width: number, height: number) => number;

export interface ModelPrice {
  /** US dollars per million input tokens. */
  input: number;
  /** US dollars per million output tokens. */
  output: number;
  imageTokens: ImageTokens;
  reasoningTokens: number;
}

const INSTRUCTION_TOKENS = 400;
const ANSWER_TOKENS = 350;
const DEFAULT_SOURCE: Size = { width: 1920, height: 1080 };
const FRAME_LONG_SIDE = 1600;
const UNKNOWN_DURATION_SEC = 30;

function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

export function parseResolution(text: string | null | undefined): Size {
  const match = text ? /(\d+)\s*[x\u00d7]\s*(\d+)/u.exec(text) : null;
  if (!match) return { ...DEFAULT_SOURCE };
  const width = Number(match[1]);
  const height = Number(match[2]);
  if (width === 0 || height === 0) return { ...DEFAULT_SOURCE };
  return { width, height };
}

function even(value: number): number {
  return Math.max(2, roundHalfUp(value / 2) * 2);
}

/** The size the host samples frames at: never enlarged, the long side at most 1600, the other side even. */
export function frameSizeFor(width: number, height: number): Size {
  if (Math.max(width, height) <= FRAME_LONG_SIDE) return { width, height };
  if (width >= height) return { width: FRAME_LONG_SIDE, height: even((height * FRAME_LONG_SIDE) / width) };
  return { width: even((width * FRAME_LONG_SIDE) / height), height: FRAME_LONG_SIDE };
}

export function claudeImageTokens(width: number, height: number): number {
  const tiles = (a: number, b: number) => Math.ceil(a / 28) * Math.ceil(b / 28);
  let scale = Math.min(1, 2576 / Math.max(width, height));
  let a = Math.floor(width * scale);
  let b = Math.floor(height * scale);
  while (tiles(a, b) > 4784) {
    scale *= 0.99;
    a = Math.floor(width * scale);
    b = Math.floor(height * scale);
  }
  return tiles(a, b);
}

export function gpt4oImageTokens(width: number, height: number): number {
  const scale = Math.min(1, 2048 / Math.max(width, height));
  let a = Math.floor(width * scale);
  let b = Math.floor(height * scale);
  const shorter = Math.min(a, b);
  if (shorter > 768) {
    const factor = 768 / shorter;
    a = Math.floor(a * factor);
    b = Math.floor(b * factor);
  }
  return 85 + 170 * Math.ceil(a / 512) * Math.ceil(b / 512);
}

export function gpt6ImageTokens(width: number, height: number): number {
  return Math.ceil(Math.ceil(width / 32) * Math.ceil(height / 32) * 1.2);
}

export const modelPricing: Readonly<Record<ModelKey, ModelPrice>> = {
  "claude-haiku": { input: 0.1, output: 0.5, imageTokens: claudeImageTokens, reasoningTokens: 0 },
  "claude-sonnet": { input: 2, output: 10, imageTokens: claudeImageTokens, reasoningTokens: 0 },
  "claude-opus": { input: 4, output: 20, imageTokens: claudeImageTokens, reasoningTokens: 0 },
  "gpt-4o": { input: 2.5, output: 10, imageTokens: gpt4oImageTokens, reasoningTokens: 0 },
  "gpt-6-sol": { input: 2, output: 10, imageTokens: gpt6ImageTokens, reasoningTokens: 1000 },
  "gpt-6-luna": { input: 0.1, output: 0.5, imageTokens: gpt6ImageTokens, reasoningTokens: 1000 },
};

function priceOf(model: string): ModelPrice | undefined {
  return Object.prototype.hasOwnProperty.call(modelPricing, model)
    ? modelPricing[model as ModelKey]
    : undefined;
}

/**
 * US dollars for one clip. A model key outside the price table (only reachable through edited storage) has no
 * price, so it is estimated at 0 rather than stopping the page.
 */
export function estimateCost(model: string, frames: number, resolution: string | null | undefined): number {
  if (frames <= 0) return 0;
  const price = priceOf(model);
  if (!price) return 0;
  const source = parseResolution(resolution);
  const frame = frameSizeFor(source.width, source.height);
  const inputTokens = frames * price.imageTokens(frame.width, frame.height) + INSTRUCTION_TOKENS;
  const outputTokens = ANSWER_TOKENS + price.reasoningTokens;
  return (inputTokens * price.input + outputTokens * price.output) / 1_000_000;
}

export function estimateQueueCost(queue: readonly ClipRecord[], settings: AnalysisSettings): number {
  let total = 0;
  for (const clip of queue) {
    const duration = clip.durationSec ?? UNKNOWN_DURATION_SEC;
    const frames = Math.max(1, Math.ceil(duration / settings.frameSampleSeconds));
    total += estimateCost(settings.provider, frames, clip.resolution);
  }
  return total;
}

/** "$" and the sum to the cent; toFixed rounds from the number's exact value, an exact half upward. */
export function formatCost(usd: number): string {
  return `$${usd.toFixed(2)}`;
}
