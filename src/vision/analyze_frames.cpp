/*
 * Runs one frame-analysis command. It checks the request, fetches the provider's key, sends the
 * frames to the chosen model and returns the parsed result as JSON text. The provider argument is
 * looked up as a model key, which selects the credential-store account, the model id that is sent,
 * and whether the Claude or the OpenAI request path is used. The model's answer is read back into
 * a RawResult and written out again, so the caller always gets the same four keys rather than the
 * model's own text.
 */
#include <string>

#include "core/text.h"
#include "media/path_checks.h"
#include "vision/commands.h"
#include "vision/key_store.h"
#include "vision/model_keys.h"
#include "vision/parse_model_reply.h"
#include "vision/provider_requests.h"
#include "vision/read_api_key.h"

namespace quorvella::vision {

core::CommandResult analyze_frames(const VisionServices& services, const media::ToolSettings& tools,
                                   const std::vector<std::string>& frame_paths, const std::string& provider,
                                   std::uint32_t target_keyword_count,
                                   const std::vector<std::string>& preferred_keywords,
                                   const std::string& style_notes) {
  // Nothing is read from the store or the frames, and nothing is sent, before these checks pass.
  if (frame_paths.empty()) return core::Failure{"No frames to analyze."};
  // Every path must pass is_extracted_frame; a single path that fails rejects the whole batch
  // before anything is read.
  for (const std::string& path : frame_paths) {
    if (!media::is_extracted_frame(tools, path)) {
      return core::Failure{"Refusing to send a file that isn't an extracted frame."};
    }
  }
  // An unrecognised model key fails here, so read_api_key is only ever given a provider id taken
  // from a ModelChoice.
  const auto model = model_choice(provider);
  if (!model) return core::Failure{"Unknown provider: " + provider};

  auto stored_key = read_api_key(*services.keys, std::string(model->provider_id));
  if (!stored_key) return stored_key.failure();
  const std::optional<std::string>& key = stored_key.value();
  // A key made only of white space counts as unset, but a key that passes this check is used
  // untrimmed.
  if (!key || core::trim_white_space(*key).empty()) {
    return core::Failure{"No " + std::string(model->display_name) +
                         " API key set \u2014 add one under API keys in the sidebar."};
  }

  const AnalysisRequest request{.model_id = model->model_id,
                                .api_key = *key,
                                .frame_paths = frame_paths,
                                .target_keyword_count = target_keyword_count,
                                .preferred_keywords = preferred_keywords,
                                .style_notes = style_notes};
  // Any model key whose request kind is not claude goes to the OpenAI path.
  auto answer = model->request == RequestKind::claude ? query_claude(services, request)
                                                      : query_openai(services, request);
  if (!answer) return answer.failure();

  auto result = parse_model_reply(answer.value());
  if (!result) return result.failure();
  return core::JsonText{write_raw_result(result.value())};
}

}  // namespace quorvella::vision
