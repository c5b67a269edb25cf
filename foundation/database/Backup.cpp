#include "foundation/database/Backup.h"

#include <cstring>

#include "foundation/database/internal/Codificacao.h"
#include "foundation/database/internal/Firebird.h"

namespace Kestro::BancoDados {

using namespace Interno;

namespace {

// The service manager of the database's server, attached with its user.
class TServico {
public:
    explicit TServico(const TParametrosConexao& banco) : FEndereco(TEnderecoBanco::Decompor(banco.Banco)) {
        if (FEndereco.Caminho.trimmed().isEmpty()) ErroUso(QStringLiteral("Banco de dados nao informado"));
        TXpb spb(Firebird::IXpbBuilder::SPB_ATTACH);
        if (!banco.Usuario.isEmpty()) spb.Texto(isc_spb_user_name, banco.Usuario.toUtf8());
        if (!banco.Senha.isEmpty()) spb.Texto(isc_spb_password, banco.Senha.toUtf8());
        if (banco.TempoLimiteConexao > 0) spb.Inteiro(isc_spb_connect_timeout, banco.TempoLimiteConexao);
        const QByteArray nome = FEndereco.ComNome(QStringLiteral("service_mgr")).toUtf8();
        TStatus st;
        FServico = Provedor()->attachServiceManager(st.p(), nome.constData(), spb.Tamanho(), spb.Buffer());
        st.Verificar(TTipoErroBanco::FalhaConexao);
    }
    ~TServico() {
        if (!FServico) return;
        TStatus st;
        FServico->detach(st.p());
        if (st.Falhou()) FServico->release();
    }
    TServico(const TServico&) = delete;
    TServico& operator=(const TServico&) = delete;

    QByteArray Caminho() const { return FEndereco.Caminho.trimmed().toUtf8(); }

    void Iniciar(TXpb& spb) {
        TStatus st;
        FServico->start(st.p(), spb.Tamanho(), spb.Buffer());
        st.Verificar();
    }

    // Reads the service's output line by line until it ends; a failure of
    // the service arrives as the status of a query.
    void Acompanhar(const TAoInformarServico& aoInformar) {
        const unsigned char pedido[] = {isc_info_svc_line};
        std::vector<unsigned char> buffer(16384);
        for (;;) {
            TStatus st;
            FServico->query(st.p(), 0, nullptr, sizeof(pedido), pedido, unsigned(buffer.size()), buffer.data());
            st.Verificar();
            const unsigned char* p = buffer.data();
            if (*p != isc_info_svc_line) return;
            const unsigned tamanho = unsigned(p[1]) | (unsigned(p[2]) << 8);
            if (tamanho == 0) {
                if (p[3] == isc_info_truncated) continue;
                return;
            }
            if (aoInformar)
                aoInformar(DecodificarMensagem(QByteArray(reinterpret_cast<const char*>(p + 3), int(tamanho))));
        }
    }

private:
    TEnderecoBanco FEndereco;
    Firebird::IService* FServico = nullptr;
};

} // namespace

void FazerBackup(const TParametrosConexao& banco, const QString& arquivo, const TOpcoesBackup& opcoes,
                 const TAoInformarServico& aoInformar) {
    TServico servico(banco);
    TXpb spb(Firebird::IXpbBuilder::SPB_START);
    spb.Marca(isc_action_svc_backup);
    spb.Texto(isc_spb_dbname, servico.Caminho());
    spb.Texto(isc_spb_bkp_file, arquivo.toUtf8());
    int opcoesServico = 0;
    if (opcoes.IgnorarLimbo) opcoesServico |= isc_spb_bkp_ignore_limbo;
    if (opcoes.SemColetaLixo) opcoesServico |= isc_spb_bkp_no_garbage_collect;
    spb.Inteiro(isc_spb_options, opcoesServico);
    if (opcoes.Verboso) spb.Marca(isc_spb_verbose);
    servico.Iniciar(spb);
    servico.Acompanhar(aoInformar);
}

void RestaurarBackup(const QString& arquivo, const TParametrosConexao& destino, const TOpcoesRestauracao& opcoes,
                     const TAoInformarServico& aoInformar) {
    TServico servico(destino);
    TXpb spb(Firebird::IXpbBuilder::SPB_START);
    spb.Marca(isc_action_svc_restore);
    spb.Texto(isc_spb_bkp_file, arquivo.toUtf8());
    spb.Texto(isc_spb_dbname, servico.Caminho());
    spb.Inteiro(isc_spb_options, opcoes.Substituir ? isc_spb_res_replace : isc_spb_res_create);
    if (opcoes.TamanhoPagina > 0) spb.Inteiro(isc_spb_res_page_size, opcoes.TamanhoPagina);
    if (opcoes.Verboso) spb.Marca(isc_spb_verbose);
    servico.Iniciar(spb);
    servico.Acompanhar(aoInformar);
}

} // namespace Kestro::BancoDados
