/*
 * Maps a numeric status code to its Portuguese text and sorts a few codes into two classes. Motivo
 * searches a constant map that Tabela builds on first use, and makes up a generic sentence for a
 * number the map lacks, so it has a text for whatever int it receives. The two predicates compare
 * numbers directly and never look at the map, so a code added to the table does not become a batch
 * code or a denial by itself. No call has to come before another.
 */
#include "Mensagens.h"

#include <map>

namespace Kestro::Teste::Simulador {

namespace {

// The markers stay unfilled in the table and their number varies: 204 has two (protocol, then
// date), while 539 has three (key, protocol, date). Changing the order of the markers in a text
// changes what each caller's argument lands on.
const std::map<int, const char*>& Tabela() {
    // A local static is constructed once, on the first call, even if several threads arrive
    // together, and then lives until the program ends, so the returned reference stays valid. If a
    // code were entered twice, the map would keep one of the two texts without an error.
    static const std::map<int, const char*> t{
        {100, "Autorizado o uso da NF-e"},
        {101, "Cancelamento de NF-e homologado"},
        {102, "Inutilização de número homologado"},
        {103, "Lote recebido com sucesso"},
        {104, "Lote processado"},
        {105, "Lote em processamento"},
        {106, "Lote não Localizado"},
        {107, "Serviço em Operação"},
        {108, "Serviço Paralisado Momentaneamente (curto prazo)"},
        {109, "Serviço Paralisado sem Previsão"},
        {110, "Uso Denegado"},
        {128, "Lote de Evento Processado"},
        {135, "Evento registrado e vinculado a NF-e"},
        {136, "Evento registrado, mas não vinculado a NF-e"},
        {150, "Autorizado o uso da NF-e, autorização fora de prazo"},
        {151, "Cancelamento de NF-e homologado fora de prazo"},
        {155, "Cancelamento homologado fora de prazo"},
        {204, "Rejeição: Duplicidade de NF-e [nProt:%1][dhAut: %2]"},
        {205, "Rejeição: NF-e está denegada na base de dados da SEFAZ [nProt:%1][dhDeneg: %2]"},
        {206, "Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ"},
        {209, "Rejeição: IE do emitente inválida"},
        {213, "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
        {215, "Rejeição: Falha no schema XML"},
        {217, "Rejeição: NF-e não consta na base de dados da SEFAZ"},
        {218, "Rejeição: NF-e já está cancelada na base de dados da SEFAZ [nProt:%1][dhCanc: %2]"},
        {222, "Rejeição: Protocolo de Autorização de Uso difere do cadastrado"},
        {224, "Rejeição: A faixa inicial é maior que a faixa final"},
        {225, "Rejeição: Falha no Schema XML do lote de NFe"},
        {236, "Rejeição: Chave de Acesso com dígito verificador inválido"},
        {241, "Rejeição: Um número da faixa já foi utilizado"},
        {252, "Rejeição: Ambiente informado diverge do Ambiente de recebimento"},
        {256, "Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ"},
        {297, "Rejeição: Assinatura difere do calculado"},
        {301, "Uso Denegado: Irregularidade fiscal do emitente"},
        {302, "Rejeição: Irregularidade fiscal do destinatário"},
        {303, "Rejeição: Destinatário não habilitado a operar na UF"},
        {373, "Rejeição: Descrição do primeiro item diferente de NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM "
              "VALOR FISCAL"},
        {394, "Rejeição: Nota Fiscal sem a informação do QR-Code"},
        {395, "Rejeição: Endereço do site da UF da Consulta via QR-Code diverge do previsto"},
        {397, "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (chAcesso)"},
        {452, "Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e (indSinc=1)"},
        {464, "Rejeição: Código de Hash no QR-Code difere do calculado"},
        {494, "Rejeição: Chave de Acesso inexistente"},
        {501, "Rejeição: Prazo de cancelamento superior ao previsto na Legislação"},
        {502, "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes"},
        {539, "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [chNFe: %1][nProt:%2][dhAut: %3]"},
        {557, "Rejeição: A Justificativa de entrada em contingência deve ser informada"},
        {558, "Rejeição: Data de entrada em contingência posterior a data de recebimento"},
        {563, "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização"},
        {573, "Rejeição: Duplicidade de Evento"},
        {578, "Rejeição: A data do evento não pode ser maior que a data do processamento"},
        {610, "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."},
        {656, "Rejeição: Consumo Indevido"},
        // Cancellation by substitution: the reference checks.
        {683, "Rejeição: NFC-e substituta inexistente ou não autorizada [chNFeRef: %1]"},
        {684, "Rejeição: NFC-e substituta não foi emitida em contingência off-line"},
        {686, "Rejeição: NFC-e substituta emitida com diferença superior a 2 horas da NFC-e a ser cancelada"},
        {687, "Rejeição: Destinatário da NFC-e substituta difere do destinatário da NFC-e a ser cancelada"},
        {688, "Rejeição: Valor total da NFC-e substituta difere do valor da NFC-e a ser cancelada"},
        {689, "Rejeição: Valor do ICMS da NFC-e substituta difere do valor da NFC-e a ser cancelada"},
        {692, "Rejeição: Primeiro item da NFC-e substituta difere do primeiro item da NFC-e a ser cancelada"},
        {703, "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"},
        {704, "Rejeição: NFC-e com Data-Hora de emissão atrasada"},
        {781, "Rejeição: Emissor não habilitado para emissão da NFC-e"},
        {865, "Rejeição: Total dos pagamentos menor que o total da nota"},
        {878, "Rejeição: Endereço do site da UF da Consulta por chave de acesso diverge do previsto"},
        // The simulator's own: the layout gives no code for it.
        {901, "Rejeição: Protocolo do evento de conciliação inexistente ou já cancelado (código do simulador)"},
        {921, "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (dhEmi) (código do simulador)"},
        {922, "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (vNF) (código do simulador)"},
        {923, "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (digVal) (código do simulador)"},
        {999, "Rejeição: Erro não catalogado"},
    };
    return t;
}

} // namespace

// Returns a fresh string with its markers still in place. QString::arg fills the lowest-numbered
// marker left, so for 204 a first arg sets nProt and a second sets dhAut; a caller that skips them
// sends the literal "%1".
QString Motivo(int cStat) {
    const auto& t = Tabela();
    // The literals hold accented letters as UTF-8. Reading them as Latin-1 would turn each "ç" or
    // "ã" into two wrong characters.
    if (auto it = t.find(cStat); it != t.end()) return QString::fromUtf8(it->second);
    // For example, 298 has no entry and gives "Rejeição: código 298". The code 999 does not come
    // this way, since it has its own entry.
    return QStringLiteral("Rejeição: código %1").arg(cStat);
}

// An exact list, not a range: 107 and 110, the neighbours of 108 and 109, give false. A new code
// of this class needs its own comparison here as well as a text in the table.
bool CodigoDoLote(int cStat) { return cStat == 108 || cStat == 109 || cStat == 656 || cStat == 999; }

// The codes next to 301 are ordinary rejections, so 302 and 303 give false. So does 205, which
// reports that a document was already denied earlier and is not itself a new denial.
bool CodigoDenegacao(int cStat) { return cStat == 110 || cStat == 301; }

} // namespace Kestro::Teste::Simulador
