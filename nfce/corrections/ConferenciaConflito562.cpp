#include "nfce/corrections/ConferenciaConflito562.h"
#include "foundation/core/PontoFalha.h"

#include <QSet>

#include "foundation/core/Excecao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/corrections/ConflitoNumeracao.h"
#include "nfce/corrections/Consultas562FireDAC.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

void Registrar(BancoDados::TConexao& conexao, const TSituacaoConflito562& s, const QString& texto, int pausa) {
    Vendas::TUnidadeTrabalho u(conexao, nullptr);
    RegistrarDiagnosticoIntervencao(u, s.Pendencia, texto, s.Versao, pausa);
    u.Confirmar();
    PontoFalha("correcao.diagnostico_562.gravado");
}

std::optional<TSituacaoConflito562> Situacao(BancoDados::TConexao& conexao, const QString& venda) {
    Vendas::TUnidadeTrabalho u(conexao, nullptr, BancoDados::TOpcoesTransacao::Leitura());
    const auto r = u.Registro(
        QStringLiteral("select first 1 P.ID as PENDENCIA, D.ID as DOCUMENTO, P.VERSAO_RESERVA, D.EMISSAO, D.CHAVE, "
                       "D.MENSAGEM, D.XML_PREPARADO from TB_PDV_FISCAL_PENDENCIA P join TB_PDV_FISCAL_DOCUMENTO D on "
                       "D.ID_PENDENCIA = P.ID where P.ID_VENDA = :V and P.ESTADO = 'INTERVENCAO' and "
                       "D.ESTADO = 'REJEITADO' and D.CSTAT = 562"),
        {{"V", venda}});
    if (!r) return std::nullopt;
    TSituacaoConflito562 s;
    s.Pendencia = r->Texto("PENDENCIA");
    s.Documento = r->Texto("DOCUMENTO");
    s.Versao = r->Inteiro64("VERSAO_RESERVA");
    s.Emissao = r->DataHora("EMISSAO");
    s.Chave = r->Texto("CHAVE");
    s.Mensagem = r->Texto("MENSAGEM");
    s.XMLPreparado = r->Texto("XML_PREPARADO");
    s.Divergente = ChaveDivergente(s.Mensagem);
    return s;
}

} // namespace

bool ConferirConflito562(const std::shared_ptr<BancoDados::TConexao>& conexao, const QString& venda, int ambiente,
                         int operador, bool comConsulta, const TOperacoesConflito562& op) {
    if (!conexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    const auto lida = Situacao(*conexao, venda);
    if (!lida) return false;
    const TSituacaoConflito562& s = *lida;
    QString diagnostico = QStringLiteral("Chave divergente sem comprovacao; analisar com supervisor.");
    bool indisponivel = false;

    // Only a key that can be this sale's own number is ever queried.
    if (ChaveDivergenteComparavel(s.Chave, s.Divergente)) {
        const QString consulta = NovoIdentificadorFiscal();
        TConsultas562FireDAC consultas(conexao);
        try {
            if (!consultas.IniciarConsulta562(s.Documento, consulta, s.Divergente, s.XMLPreparado, s.Versao, ambiente))
                throw EComunicacaoFiscalAdiada(60, QStringLiteral("Consulta da chave divergente em andamento; aguarde."));
        } catch (const EComunicacaoFiscalAdiada& e) {
            Registrar(*conexao, s, e.Mensagem(), e.Segundos());
            if (operador <= 0) return true;
            throw;
        }
        TRetornoFiscal retorno;
        QString falha;
        try {
            retorno = op.ConsultarProtocolo(s.Divergente);
        } catch (const std::exception& e) {
            falha = NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e);
        }
        PontoFalha("correcao.consulta_562.respondida");
        TRetornoFiscal resposta;
        resposta.Tipo = rfDesconhecido;
        resposta.Chave = s.Divergente;
        resposta.CStat = falha.isEmpty() ? retorno.CStat : 0;
        resposta.XML = falha.isEmpty() ? retorno.XML : QString();
        resposta.Protocolo = falha.isEmpty() ? retorno.Protocolo : QString();
        resposta.Mensagem = falha.isEmpty() ? retorno.Mensagem : falha;
        resposta.RecebidoEm = retorno.RecebidoEm;
        indisponivel = !falha.isEmpty() && resposta.XML.isEmpty();
        if (!consultas.ConcluirConsulta562(consulta, resposta))
            throw EReservaFiscal(
                QStringLiteral("Retorno 562 guardado para conferencia; pendencia mudou ou reserva expirou."));
        static const QSet<int> semResposta{0, 105, 108, 109, 656};
        static const QSet<int> cancelada{101, 151, 155, 218};
        indisponivel = indisponivel || semResposta.contains(resposta.CStat);
        if (indisponivel)
            diagnostico = QStringLiteral("Consulta da chave divergente indisponivel. O PDV tentara novamente.");
        else if (cancelada.contains(resposta.CStat))
            diagnostico = QStringLiteral("A chave divergente esta cancelada na SEFAZ. Confira a origem do conflito antes "
                                         "de regularizar; venda e pagamento preservados.");
        else if (resposta.CStat == 217)
            diagnostico = QStringLiteral("Chave divergente nao localizada na SEFAZ. Confira o conflito antes de "
                                         "regularizar; venda e pagamento preservados.");
        if (!comConsulta && operador <= 0 && resposta.CStat == 100 && retorno.Chave == s.Divergente &&
            op.ReemitirPorChaveDeOutroCupom && op.ReemitirPorChaveDeOutroCupom(s, resposta))
            return false;
        if (resposta.CStat == 100) {
            diagnostico = QStringLiteral("Chave divergente autorizada na SEFAZ. Confira o XML autorizado antes de "
                                         "vincular ou reemitir.");
            const QString autorizado = op.XMLAutorizadoComprovado ? op.XMLAutorizadoComprovado(s, resposta) : QString();
            if (!autorizado.isEmpty()) {
                const QString daVenda = NormalizarXMLConflito(s.XMLPreparado);
                if (daVenda.isEmpty() || daVenda != NormalizarXMLConflito(autorizado)) {
                    diagnostico = QStringLiteral("XML autorizado diverge da venda; supervisor deve conferir antes de reemitir.");
                } else if (operador > 0) {
                    op.Vincular(s, resposta, autorizado);
                    return true;
                } else {
                    diagnostico = QStringLiteral("XML autorizado compativel com a venda; supervisor deve confirmar o vinculo.");
                }
                diagnostico += QStringLiteral(" Protocolo ") + resposta.Protocolo + QLatin1Char('.');
            }
        }
    }
    if (operador > 0) throw EDocumentoFiscal(diagnostico);
    if (!indisponivel) diagnostico = QString::fromLatin1(MarcadorChave562) + diagnostico;
    Registrar(*conexao, s, diagnostico, PausaDiagnostico562);
    return true;
}

} // namespace Kestro::PDV::Fiscal::Correcoes
