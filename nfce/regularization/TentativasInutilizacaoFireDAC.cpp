/*
 * Keeps the journal of voiding attempts in step with the numbering decision and the original
 * document. Iniciar opens an attempt and Concluir closes it. Each reads the decision again inside
 * its own leased transaction, so what Carregar returned earlier is never relied on. The voiding
 * itself has to be sent between the two calls, after Iniciar returned true. Both accept an exact
 * repetition of an earlier call without writing again, and raise when the same attempt comes back
 * with other data.
 */
#include "nfce/regularization/TentativasInutilizacaoFireDAC.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "nfce/document/TextoXml.h"
#include "nfce/emission/RegrasInutilizacao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/DecisoesNumeracao.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

// Reduces any invalid date to the default one, so that an empty RECEBIDO_EM column and an answer
// without a receipt time compare as equal.
QDateTime Registrado(const QDateTime& d) { return d.isValid() ? d : QDateTime(); }

} // namespace

TTentativasInutilizacaoFireDAC::TTentativasInutilizacaoFireDAC(std::shared_ptr<TConexao> conexao)
    : FConexao(std::move(conexao)) {
    if (!FConexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
}

// Reads outside any lease, so the result is a snapshot that may be stale by the time an attempt
// starts.
TPedidoInutilizacaoNFCe TTentativasInutilizacaoFireDAC::Carregar(const QString& original) {
    return CarregarDecisaoNumeracao(*FConexao, original);
}

// True only when this call wrote the attempt. False means the same attempt was already there, so
// the caller has no new permission to send.
bool TTentativasInutilizacaoFireDAC::Iniciar(const TReservaFiscal& reserva, const QString& original,
                                             const QString& tentativa, const QString& acao, const QString& consulta) {
    if (tentativa.trimmed().isEmpty() || consulta.trimmed().isEmpty() || (acao != AcaoInutilizar && acao != AcaoRepetir))
        throw EDocumentoFiscal(QStringLiteral("Tentativa ou consulta de inutilizacao invalida"));
    bool iniciada = false;
    ExecutarComReservaFiscal(*FConexao, reserva, [&](TUnidadeTrabalho& u) {
        const TPedidoInutilizacaoNFCe p = CarregarDecisaoNumeracao(u, original);
        // The decision must belong to the queue row that is leased. Without this test a worker
        // could open an attempt for another sale's number.
        if (p.IDOriginal.isEmpty() || p.IDPendencia != reserva.IDPendencia || p.Acao != AcaoInutilizar ||
            p.XMLPreparado.isEmpty())
            throw EDocumentoFiscal(QStringLiteral("Pedido nao pertence a reserva ou nao possui XML preparado"));
        // Runs before the search for an existing attempt, so a repeated call with a known identity
        // has to pass it as well.
        ExigirInutilizacaoAplicavel(p.UF, Kestro::Relogio::Agora());
        if (const auto t = u.Registro(QStringLiteral("select ID_DOCUMENTO, ACAO, ID_CONSULTA, VERSAO_RESERVA from "
                                                     "TB_PDV_INUT_TENTATIVA where ID = :T"),
                                      {{"T", tentativa}})) {
            // The lease version is part of the match: the same identity brought back under a newer
            // lease raises instead of passing as a repetition.
            if (t->Texto("ID_DOCUMENTO") == original && t->Texto("ACAO") == acao &&
                t->Texto("ID_CONSULTA") == consulta && t->Inteiro64("VERSAO_RESERVA") == reserva.Versao)
                return;
            throw EDocumentoFiscal(QStringLiteral("Identidade da tentativa ja utilizada"));
        }
        // A first send needs a decision still in Preparado. A repetition needs one whose send has
        // an open or unknown outcome. After riNaoEnviado the state is Preparado again, so the next
        // attempt is AcaoInutilizar and not AcaoRepetir.
        const bool estadoValido = acao == AcaoInutilizar ? p.Estado == EstadoDecisaoNumeracao::Preparado
                                                         : (p.Estado == EstadoDecisaoNumeracao::Transmitindo ||
                                                            p.Estado == EstadoDecisaoNumeracao::Desconhecido);
        if (!estadoValido)
            throw EDocumentoFiscal(QStringLiteral("Estado nao permite esta tentativa"));
        if (acao == AcaoRepetir &&
            !u.Registro(QStringLiteral("select first 1 1 from TB_PDV_INUT_TENTATIVA where ID_DOCUMENTO = :D"),
                        {{"D", original}}))
            throw EDocumentoFiscal(QStringLiteral("Repeticao exige tentativa anterior persistida"));
        // One row comes back only if everything holds at once: original and substitute match the
        // decision, the substitute is authorised and its offline print confirmed, the original was
        // neither printed offline nor authorised, and the query was finished by this worker under
        // this lease version. A 217 serves both actions; a 206 needs :REPETIR = 1, so with
        // AcaoInutilizar it finds no row. The coalesce calls let null columns count as no failure,
        // no HTTP code and no protocol. The last clause looks at the original's whole history, not
        // just at this query.
        const auto prova = u.Registro(
            QStringLiteral(
                "select T.XML_RETORNO from TB_PDV_FISCAL_DOCUMENTO O join TB_PDV_FISCAL_DOCUMENTO S on S.ID = :S and "
                "S.ID_ORIGINAL = O.ID and S.ID_PENDENCIA = O.ID_PENDENCIA join TB_PDV_FISCAL_TENTATIVA T on T.ID = :T "
                "and T.ID_DOCUMENTO = O.ID and T.ACAO = 'CONSULTAR' where O.ID = :D and O.ID_PENDENCIA = :P and "
                "O.TP_EMISSAO = 1 and S.TP_EMISSAO = 9 and S.ESTADO = 'AUTORIZADO' and S.IMPRESSAO_OFFLINE_CONF_EM is "
                "not null and O.IMPRESSAO_OFFLINE_EM is null and coalesce(O.PROTOCOLO, '') = '' and "
                "O.XML_AUTORIZADO is null and O.CHAVE = :KO and S.CHAVE = :KS and O.CNPJ = :C and S.CNPJ = :C and "
                "O.AMBIENTE = :A and S.AMBIENTE = :A and O.SERIE = :SERIE and O.NUMERO = :N and T.VERSAO_RESERVA = "
                ":V and T.TRABALHADOR = :W and T.CONCLUIDA_EM is not null and T.CHAVE_RETORNO = O.CHAVE and T.CSTAT "
                "= O.CSTAT and ((T.RESULTADO = 'NAO_LOCALIZADO' and T.CSTAT = 217 and O.ESTADO = 'DESCONHECIDO') or "
                "(:REPETIR = 1 and T.RESULTADO = 'REJEITADO' and T.CSTAT = 206 and O.ESTADO = 'REJEITADO')) and "
                "coalesce(T.FALHA_COMUNICACAO, 0) = 0 and coalesce(T.CODIGO_INTERNO, 0) = 0 and "
                "coalesce(T.CODIGO_HTTP, 0) in (0, 200) and coalesce(T.PROTOCOLO_RETORNO, '') = '' and not exists "
                "(select 1 from TB_PDV_FISCAL_TENTATIVA X where X.ID_DOCUMENTO = O.ID and X.CSTAT in (100, 120, 150, "
                "204, 205, 301, 302, 303, 539))"),
            {{"S", p.IDSubstituta},
             {"T", consulta},
             {"D", original},
             {"P", reserva.IDPendencia},
             {"KO", p.ChaveOriginal},
             {"KS", p.ChaveSubstituta},
             {"C", p.CNPJ},
             {"A", p.Ambiente},
             {"SERIE", p.Serie},
             {"N", p.Numero},
             {"V", reserva.Versao},
             {"W", reserva.Trabalhador},
             {"REPETIR", acao == AcaoRepetir ? 1 : 0}});
        // A matching row without the stored answer is refused too, since the text of the answer is
        // the evidence.
        if (!prova || prova->Texto("XML_RETORNO").isEmpty())
            throw EDocumentoFiscal(QStringLiteral("Consulta atual nao confirma elegibilidade da numeracao"));
        // Copies the prepared XML into the attempt, so the row keeps what this attempt was opened
        // with.
        u.Executar(QStringLiteral("insert into TB_PDV_INUT_TENTATIVA (ID, ID_DOCUMENTO, ID_CONSULTA, VERSAO_RESERVA, "
                                  "ACAO, XML_ENVIADO) values (:T, :D, :C, :V, :A, :X)"),
                   {{"T", tentativa},
                    {"D", original},
                    {"C", consulta},
                    {"V", reserva.Versao},
                    {"A", acao},
                    {"X", p.XMLPreparado}});
        // Written together with the attempt: if the program stops after the commit, the state
        // found later is TRANSMITINDO, from which only AcaoRepetir with its own query is accepted.
        u.Executar(QStringLiteral("update TB_PDV_REG_NUMERACAO set ESTADO = 'TRANSMITINDO' where ID_DOCUMENTO = :D"),
                   {{"D", original}});
        PontoFalha("inutilizacao.tentativa_escrita");
        // Set after the last write, so the early return for a known attempt leaves it false.
        iniciada = true;
    });
    return iniciada;
}

// Closes the attempt, moves the decision and, for a voided number, the original document, all in
// one transaction. The result is checked against the decision before anything is written, so a
// refused result leaves the attempt open.
void TTentativasInutilizacaoFireDAC::Concluir(const TReservaFiscal& reserva, const QString& tentativa,
                                              const TRetornoInutilizacaoNFCe& r) {
    ExecutarComReservaFiscal(*FConexao, reserva, [&](TUnidadeTrabalho& u) {
        // The row stays locked until the transaction ends, so two closings of one attempt cannot
        // both find CONCLUIDA_EM empty.
        const auto t = u.Registro(QStringLiteral("select * from TB_PDV_INUT_TENTATIVA where ID = :T with lock"),
                                  {{"T", tentativa}});
        if (!t)
            throw EDocumentoFiscal(QStringLiteral("Tentativa de inutilizacao nao encontrada"));
        const QString original = t->Texto("ID_DOCUMENTO");
        const TPedidoInutilizacaoNFCe p = CarregarDecisaoNumeracao(u, original);
        // A result counts only under the lease version that opened the attempt; a worker whose
        // lease was replaced cannot close it.
        if (p.IDPendencia != reserva.IDPendencia || t->Inteiro64("VERSAO_RESERVA") != reserva.Versao)
            throw EReservaFiscal(QStringLiteral("Tentativa pertence a outra reserva"));
        const QString resultado = NomeTipoRetornoInutilizacao(r.Tipo);
        if (!t->Nulo("CONCLUIDA_EM")) {
            // MENSAGEM is not compared; it is stored cut to 1000 characters, so a long message
            // would differ from its own stored copy.
            const bool igual =
                t->Texto("RESULTADO") == resultado && t->Texto("XML_RETORNO") == r.XML &&
                t->Inteiro("CSTAT") == r.CStat && t->Texto("CNPJ_RETORNO") == r.CNPJ &&
                t->Texto("UF_RETORNO") == r.UF && t->Inteiro("AMBIENTE_RETORNO") == r.Ambiente &&
                t->Inteiro("ANO_RETORNO") == r.Ano && t->Inteiro("MODELO_RETORNO") == r.Modelo &&
                t->Inteiro("SERIE_RETORNO") == r.Serie && t->Inteiro("NUM_INI_RETORNO") == r.NumeroInicial &&
                t->Inteiro("NUM_FIM_RETORNO") == r.NumeroFinal && t->Texto("PROTOCOLO_RETORNO") == r.Protocolo &&
                Registrado(t->DataHora("RECEBIDO_EM")) == Registrado(r.RecebidoEm) &&
                (t->Inteiro("CORRELACIONADA") == 1) == r.IdentidadeCorrelacionada;
            if (!igual)
                throw EDocumentoFiscal(QStringLiteral("Resultado da tentativa ja registrado"));
            return;
        }
        // An open attempt may still be left when the decision has already moved on; its late
        // result must not overwrite that state.
        if (p.Estado != EstadoDecisaoNumeracao::Transmitindo && p.Estado != EstadoDecisaoNumeracao::Desconhecido)
            throw EDocumentoFiscal(QStringLiteral("Estado terminal nao permite substituir resultado"));
        switch (r.Tipo) {
        case riHomologado:
            // The answer must name exactly this number: for Numero 57, both NumeroInicial and
            // NumeroFinal have to be 57, as a wider range would cover numbers this decision says
            // nothing about. IdentidadeCorrelacionada is accepted only with 563.
            if ((r.CStat != 102 && r.CStat != 563) || r.CNPJ != p.CNPJ || r.UF != p.UF || r.Ambiente != p.Ambiente ||
                r.Ano != p.Ano || r.Modelo != 65 || r.Serie != p.Serie || r.NumeroInicial != p.Numero ||
                r.NumeroFinal != p.Numero || r.XML.isEmpty() || (r.Protocolo.size() != 15 && r.Protocolo.size() != 17) ||
                !r.RecebidoEm.isValid() || (r.IdentidadeCorrelacionada && r.CStat != 563))
                throw EDocumentoFiscal(QStringLiteral("Homologacao sem identidade, protocolo e recebimento coerentes"));
            // The size test above counts characters of any kind, so letters are excluded here.
            if (!NFe::EhSomenteDigitos(r.Protocolo))
                throw EDocumentoFiscal(QStringLiteral("Protocolo de inutilizacao invalido"));
            break;
        case riRejeitado:
            // A 563 is excluded because riHomologado accepts it as evidence of the voiding;
            // recorded as a rejection it would contradict that. A 206 with its XML passes, a 102
            // does not.
            if (r.CStat < 200 || r.CStat == 563 || r.XML.isEmpty())
                throw EDocumentoFiscal(QStringLiteral("Rejeicao de inutilizacao exige resposta explicita"));
            break;
        case riNaoEnviado:
            // Only a first send may be declared unsent: a repetition has an earlier attempt that
            // may have gone out. One filled answer field is enough to contradict the claim.
            if (t->Texto("ACAO") != AcaoInutilizar || !r.XML.isEmpty() || !r.Protocolo.isEmpty() || r.CStat != 0 ||
                r.RecebidoEm.isValid() || !r.CNPJ.isEmpty() || !r.UF.isEmpty() || r.Ambiente != 0 || r.Ano != 0 ||
                r.Modelo != 0 || r.Serie != 0 || r.NumeroInicial != 0 || r.NumeroFinal != 0 ||
                r.IdentidadeCorrelacionada)
                throw EDocumentoFiscal(QStringLiteral("Nao enviado exige prova local sem resposta"));
            break;
        // No evidence is demanded here; whatever came, even nothing, is recorded as it is.
        case riDesconhecido:
            break;
        }
        // Stores the returned identity field by field, because a repeated call is compared with
        // these columns. An invalid receipt time goes in as an empty value.
        u.Executar(
            QStringLiteral("update TB_PDV_INUT_TENTATIVA set CONCLUIDA_EM = current_timestamp, RESULTADO = :R, "
                           "XML_RETORNO = :X, CSTAT = :CSTAT, MENSAGEM = :M, CNPJ_RETORNO = :C, UF_RETORNO = :UF, "
                           "AMBIENTE_RETORNO = :A, ANO_RETORNO = :ANO, MODELO_RETORNO = :MOD, SERIE_RETORNO = :S, "
                           "NUM_INI_RETORNO = :NI, NUM_FIM_RETORNO = :NF, PROTOCOLO_RETORNO = :PROT, RECEBIDO_EM = "
                           ":EM, CORRELACIONADA = :CORR where ID = :T"),
            {{"R", resultado},
             {"X", r.XML},
             {"CSTAT", r.CStat},
             {"M", r.Mensagem.left(1000)},
             {"C", r.CNPJ},
             {"UF", r.UF},
             {"A", r.Ambiente},
             {"ANO", r.Ano},
             {"MOD", r.Modelo},
             {"S", r.Serie},
             {"NI", r.NumeroInicial},
             {"NF", r.NumeroFinal},
             {"PROT", r.Protocolo},
             {"EM", r.RecebidoEm.isValid() ? TValor(r.RecebidoEm) : TValor()},
             {"CORR", r.IdentidadeCorrelacionada ? 1 : 0},
             {"T", tentativa}});
        // An unsent attempt puts the decision back to Preparado, which lets Iniciar accept
        // AcaoInutilizar again. In the other cases the name of the result becomes the state.
        const QString estado = r.Tipo == riNaoEnviado ? QString(EstadoDecisaoNumeracao::Preparado) : resultado;
        // FINALIZADA_EM is stamped only when the number was voided; otherwise the column keeps its
        // value.
        u.Executar(QStringLiteral("update TB_PDV_REG_NUMERACAO set ESTADO = :E, FINALIZADA_EM = iif(:H = 1, "
                                  "current_timestamp, FINALIZADA_EM) where ID_DOCUMENTO = :D"),
                   {{"E", estado}, {"H", r.Tipo == riHomologado ? 1 : 0}, {"D", original}});
        // Changed in the same transaction as the decision, so the two cannot disagree. It also
        // shuts out further attempts, since the eligibility query in Iniciar wants the original in
        // DESCONHECIDO or REJEITADO.
        if (r.Tipo == riHomologado)
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'REGULARIZADO' where ID = :D"),
                       {{"D", original}});
        PontoFalha("inutilizacao.retorno_escrito");
    });
}

} // namespace Kestro::PDV::Fiscal
